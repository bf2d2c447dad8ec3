#pragma once
// A parsed scene-file value. Keeps the JSON library out of every header but the loader's.
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace slog {

class Value {
  public:
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value, std::less<>>;

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(double d) : v_(d) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
    Value(Object o) : v_(std::make_shared<Object>(std::move(o))) {}

    bool is_null() const { return v_.index() == 0; }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_number() const { return std::holds_alternative<double>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }
    bool is_array() const { return std::holds_alternative<std::shared_ptr<Array>>(v_); }
    bool is_object() const { return std::holds_alternative<std::shared_ptr<Object>>(v_); }

    bool as_bool() const { return std::get<bool>(v_); }
    double as_number() const { return std::get<double>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Array& as_array() const { return *std::get<std::shared_ptr<Array>>(v_); }
    const Object& as_object() const { return *std::get<std::shared_ptr<Object>>(v_); }

    // Member of an object, or nullptr when absent or when this is not an object.
    const Value* find(std::string_view key) const {
        if (!is_object()) return nullptr;
        auto& o = as_object();
        auto it = o.find(key);
        return it == o.end() ? nullptr : &it->second;
    }
    const char* kind() const {
        static const char* names[] = {"null", "bool", "number", "string", "array", "object"};
        return names[v_.index()];
    }

  private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        v_;
};

// The same document: the same kinds, members and items, numbers bit for bit (0 and -0
// differ).
inline bool identical(const Value& a, const Value& b) {
    if (a.is_null() || a.is_bool() || a.is_number() || a.is_string()) {
        if (a.is_null()) return b.is_null();
        if (a.is_bool()) return b.is_bool() && a.as_bool() == b.as_bool();
        if (a.is_string()) return b.is_string() && a.as_string() == b.as_string();
        return b.is_number() &&
               std::bit_cast<uint64_t>(a.as_number()) == std::bit_cast<uint64_t>(b.as_number());
    }
    if (a.is_array()) {
        if (!b.is_array() || a.as_array().size() != b.as_array().size()) return false;
        for (std::size_t i = 0; i < a.as_array().size(); ++i)
            if (!identical(a.as_array()[i], b.as_array()[i])) return false;
        return true;
    }
    if (!b.is_object() || a.as_object().size() != b.as_object().size()) return false;
    for (auto ia = a.as_object().begin(), ib = b.as_object().begin(); ia != a.as_object().end();
         ++ia, ++ib)
        if (ia->first != ib->first || !identical(ia->second, ib->second)) return false;
    return true;
}

}  // namespace slog
