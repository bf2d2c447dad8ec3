// Reading a scene file's JSON: the fast path for plain texts (json.cpp), the general parser for
// everything else, which also words every error with its line.
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/json.h"
#include "platform/engine/scene_file.h"

namespace slog {

namespace {

// Builds Values straight from the parser's events, with an explicit stack: a file of deeply nested
// lists cannot overflow the loader's stack, and the nesting is limited so that neither can the
// Value's destructor nor the scene builder that walks it.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    Value root;
    std::string error;
    std::size_t error_at = 0;  // bytes read when the error was found

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number_integer(number_integer_t n) override { return put(Value(double(n))); }
    bool number_unsigned(number_unsigned_t n) override { return put(Value(double(n))); }
    bool number_float(number_float_t d, const string_t&) override { return put(Value(d)); }
    bool string(string_t& s) override { return put(Value(std::move(s))); }
    bool binary(binary_t&) override { return put(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t at, const std::string&,
                     const nlohmann::detail::exception& e) override {
        std::string msg = e.what();
        auto cut = msg.find("] ");
        error = cut == std::string::npos ? msg : msg.substr(cut + 2);
        error_at = at;
        return false;
    }

  private:
    struct Frame {
        bool object;
        Value::Array array;
        std::vector<ValueMembers::value_type> members;
        std::string key;
    };
    bool put(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
        } else if (Frame& f = stack_.back(); f.object) {
            f.members.emplace_back(std::move(f.key), std::move(v));
        } else {
            f.array.push_back(std::move(v));
        }
        return true;
    }
    bool open(bool object) {
        if (stack_.size() >= kMaxJsonDepth) {
            error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        stack_.push_back({object, {}, {}, {}});
        return true;
    }
    bool close() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        // Of two equal keys the last one counts.
        return f.object ? put(Value(ValueMembers::read(f.members)))
                        : put(Value(std::move(f.array)));
    }
    std::vector<Frame> stack_;
};

}  // namespace

namespace {

// The reader's hold on a new arena, given up however the read ends.
struct ArenaHold {
    DocArena* arena;
    explicit ArenaHold(std::size_t text_size) : arena(DocArena::make(text_size)) {}
    ~ArenaHold() { arena->release(); }
    ArenaHold(const ArenaHold&) = delete;
    ArenaHold& operator=(const ArenaHold&) = delete;
};

Value parse_text(DocArena* arena, const std::string& where) {
    if (Value v; parse_plain_json(arena, v)) return v;
    return parse_json_in_full(std::string(arena->text()), where);
}

}  // namespace

Value parse_json(const std::string& text, const std::string& where) {
    ArenaHold hold(text.size());
    if (!text.empty()) std::memcpy(hold.arena->text_data(), text.data(), text.size());
    return parse_text(hold.arena, where);
}

Value parse_json_in_full(const std::string& text, const std::string& where) {
    ValueBuilder b;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text, &b);
    } catch (const nlohmann::json::exception& e) {  // the parser reports through the handler;
        b.error = e.what();                         // this is only a last resort
    }
    if (ok && b.error.empty()) return std::move(b.root);
    std::size_t pos = std::min(b.error_at, text.size());
    if (b.error_at == 0 && b.error.starts_with("nested")) {
        // The handler stopped the parse: find where the limit was crossed.
        std::size_t depth = 0;
        bool quoted = false;
        for (pos = 0; pos < text.size(); ++pos) {
            char c = text[pos];
            if (quoted) {
                if (c == '\\')
                    ++pos;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if ((c == '[' || c == '{') && ++depth > kMaxJsonDepth) {
                ++pos;
                break;
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
    }
    std::size_t line = 1;
    for (std::size_t i = 0; i + 1 < pos && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    throw SceneError(where + ":" + std::to_string(line) + ": malformed JSON: " +
                     (b.error.empty() ? std::string("unreadable") : b.error));
}

Value read_json_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    // A plain file is read at once into the document's own text (a pipe, a directory is
    // streamed).
    std::error_code ec;
    auto size = std::filesystem::is_regular_file(file, ec) ? std::filesystem::file_size(file, ec)
                                                           : std::uintmax_t{0};
    if (ec || size == 0) {
        std::stringstream ss;
        ss << in.rdbuf();
        return parse_json(ss.str(), file.string());
    }
    ArenaHold hold(static_cast<std::size_t>(size));
    in.read(hold.arena->text_data(), static_cast<std::streamsize>(size));
    if (in.bad()) throw SceneError(file.string() + ": cannot be read");
    hold.arena->cut_text(static_cast<std::size_t>(in.gcount()));
    return parse_text(hold.arena, file.string());
}

}  // namespace slog
