#pragma once
// A parsed scene-file value. Keeps the JSON library out of every header but the loader's.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/chunks.h"

namespace slog {

class ValueMembers;

// The storage of one parsed document: its lists, member blocks and their shared blocks carved
// in order from a few large chunks, so that reading a scene costs no allocation per value and
// freeing it none per block. The chunks go back when the last block carved from them is freed:
// a part of the document that outlives it (an object's visual data) keeps them alive. Blocks
// are carved only while the document is read, on the reading thread; they may be freed on any.
class DocArena {
  public:
    // The reader holds a new arena until release().
    static DocArena* make() { return new DocArena; }
    void* carve(std::size_t n, std::size_t align) {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (!chunk_ || at + n > size_) {
            grow(n + align);
            at = (used_ + align - 1) & ~(align - 1);
        }
        used_ = at + n;
        live_.fetch_add(1, std::memory_order_relaxed);
        return chunk_->bytes + at;
    }
    void release() {
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

  private:
    // Chunks of the loader's shared blocks (chunks.h), kept for the next load when given
    // back; only a list larger than one comes from the heap on its own.
    struct Chunk {
        Chunk* next;
        bool own;  // from the heap, not a shared block
        alignas(std::max_align_t) char bytes[1];
    };
    DocArena() = default;
    ~DocArena() {
        while (chunk_) {
            Chunk* c = chunk_->next;
            if (chunk_->own)
                ::operator delete(chunk_);
            else
                give_chunk(chunk_);
            chunk_ = c;
        }
    }
    void grow(std::size_t at_least) {
        constexpr std::size_t kBytes = kChunkBytes - offsetof(Chunk, bytes);
        bool own = at_least > kBytes;
        std::size_t size = own ? at_least : kBytes;
        auto* c =
            static_cast<Chunk*>(own ? ::operator new(offsetof(Chunk, bytes) + size) : take_chunk());
        c->own = own;
        c->next = chunk_;
        chunk_ = c;
        size_ = size;
        used_ = 0;
    }
    std::atomic<std::size_t> live_{1};  // blocks not yet freed, and the reader's hold
    Chunk* chunk_ = nullptr;
    std::size_t size_ = 0, used_ = 0;
};

// Allocates from a document's arena, or from the heap when it has none (every value built in
// code). A copy of a container goes to the heap: only the reader carves from an arena.
template <class T>
class DocAlloc {
  public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    DocAlloc() = default;
    explicit DocAlloc(DocArena* arena) : arena_(arena) {}
    template <class U>
    DocAlloc(const DocAlloc<U>& o) : arena_(o.arena()) {}

    T* allocate(std::size_t n) {
        if (arena_) return static_cast<T*>(arena_->carve(n * sizeof(T), alignof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) {
        if (arena_)
            arena_->release();
        else
            ::operator delete(p);
    }
    DocAlloc select_on_container_copy_construction() const { return {}; }
    DocArena* arena() const { return arena_; }
    template <class U>
    bool operator==(const DocAlloc<U>& o) const {
        return arena_ == o.arena();
    }

  private:
    DocArena* arena_ = nullptr;
};

class Value {
  public:
    using Array = std::vector<Value, DocAlloc<Value>>;
    using Object = ValueMembers;

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(double d) : v_(d) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
    Value(Object o);
    // A list or an object whose shared block comes from the allocator of its contents.
    static Value shared(Array a) {
        Value v;
        DocAlloc<Array> alloc(a.get_allocator());
        v.v_ = std::allocate_shared<Array>(alloc, std::move(a));
        return v;
    }
    static Value shared(Object o);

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
    const Value* find(std::string_view key) const;
    const char* kind() const {
        static const char* names[] = {"null", "bool", "number", "string", "array", "object"};
        return names[v_.index()];
    }

  private:
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        v_;
};

// An object's members in one block, sorted by key as a std::map keeps them: the loader makes
// thousands of small objects, and a node per member cost more than the parsing.
class ValueMembers {
  public:
    using value_type = std::pair<std::string, Value>;
    using List = std::vector<value_type, DocAlloc<value_type>>;
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;

    ValueMembers() = default;
    explicit ValueMembers(DocAlloc<value_type> alloc) : items_(alloc) {}
    // As a std::map from a list: of equal keys the first counts.
    ValueMembers(std::initializer_list<value_type> items) : items_(items) { settle(false); }
    // The order an object of n members was last sorted into, kept by a reader for the next
    // object of as many: a scene's objects mostly repeat the keys of the one before.
    struct SortHint {
        uint8_t size = 0;
        uint8_t order[32];
    };
    // Members in the order they were read, taken from `items`: of equal keys the last counts,
    // as in JSON.
    static ValueMembers read(std::vector<value_type>& items, DocAlloc<value_type> alloc = {},
                             SortHint* hint = nullptr) {
        ValueMembers m(alloc);
        if (items.size() <= 32) {
            uint8_t own[32];
            uint8_t* order = hint ? hint->order : own;
            std::size_t n = items.size();
            // The hint holds when it puts the keys strictly ascending: then no key is there
            // twice and the sort below would find the same order.
            bool held = hint && hint->size == n;
            for (std::size_t i = 1; held && i < n; ++i)
                held = key_less(items[order[i - 1]].first, items[order[i]].first);
            if (!held) {
                // A scene's objects have a handful of members: their order found by insertion,
                // in order of arrival among equals, then each moved once into a list of its
                // size.
                for (std::size_t i = 0; i < n; ++i) {
                    std::size_t j = i;
                    for (; j > 0 && key_less(items[i].first, items[order[j - 1]].first); --j)
                        order[j] = order[j - 1];
                    order[j] = static_cast<uint8_t>(i);
                }
                if (hint) hint->size = static_cast<uint8_t>(n);
            }
            m.items_.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                value_type& e = items[order[i]];
                if (!held && !m.items_.empty() && m.items_.back().first == e.first)
                    m.items_.back().second = std::move(e.second);
                else
                    m.items_.push_back(std::move(e));
            }
            return m;
        }
        m.items_.assign(std::make_move_iterator(items.begin()),
                        std::make_move_iterator(items.end()));
        m.settle(true);
        return m;
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    DocAlloc<value_type> get_allocator() const { return items_.get_allocator(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    const_iterator find(std::string_view key) const {
        auto it = lower(key);
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    iterator find(std::string_view key) {
        auto it = lower(key);
        return it != items_.end() && it->first == key ? it : items_.end();
    }
    Value& operator[](std::string_view key) {
        auto it = lower(key);
        if (it == items_.end() || it->first != key) it = items_.insert(it, {std::string(key), {}});
        return it->second;
    }
    std::pair<iterator, bool> insert_or_assign(std::string key, Value v) {
        auto it = lower(key);
        if (it != items_.end() && it->first == key) {
            it->second = std::move(v);
            return {it, false};
        }
        return {items_.insert(it, {std::move(key), std::move(v)}), true};
    }
    std::pair<iterator, bool> emplace(std::string key, Value v) {
        auto it = lower(key);
        if (it != items_.end() && it->first == key) return {it, false};
        return {items_.insert(it, {std::move(key), std::move(v)}), true};
    }

  private:
    // std::string's order, the first bytes compared in line: most keys differ there.
    static bool key_less(const std::string& a, const std::string& b) {
        if (!a.empty() && !b.empty() && a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        return a < b;
    }
    iterator lower(std::string_view key) {
        return std::lower_bound(
            items_.begin(), items_.end(), key,
            [](const value_type& a, std::string_view k) { return a.first < k; });
    }
    const_iterator lower(std::string_view key) const {
        return std::lower_bound(
            items_.begin(), items_.end(), key,
            [](const value_type& a, std::string_view k) { return a.first < k; });
    }
    // Sorted by key; of a run of equal keys the first or the last stays.
    void settle(bool last_counts) {
        auto before = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        if (std::adjacent_find(items_.begin(), items_.end(),
                               [&](auto& a, auto& b) { return !before(a, b); }) == items_.end())
            return;  // ascending already, no key twice
        std::stable_sort(items_.begin(), items_.end(), before);
        std::size_t n = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (n && items_[n - 1].first == items_[i].first) {
                if (last_counts) items_[n - 1].second = std::move(items_[i].second);
                continue;
            }
            if (n != i) items_[n] = std::move(items_[i]);
            ++n;
        }
        items_.resize(n);
    }
    List items_;
};

inline Value::Value(Object o) : v_(std::make_shared<Object>(std::move(o))) {}
inline Value Value::shared(Object o) {
    Value v;
    DocAlloc<Object> alloc(o.get_allocator());
    v.v_ = std::allocate_shared<Object>(alloc, std::move(o));
    return v;
}

inline const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    auto& o = as_object();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// The same document: the same kinds, members and items, numbers bit for bit (0 and -0
// differ).
inline bool identical(const Value& a, const Value& b) {
    if (a.is_null() || a.is_bool() || a.is_number() || a.is_string()) {
        if (a.is_null()) return b.is_null();
        if (a.is_bool()) return b.is_bool() && a.as_bool() == b.as_bool();
        if (a.is_string()) return b.is_string() && a.as_string() == b.as_string();
        if (!b.is_number()) return false;
        // memcpy, not bit_cast: the web build's standard library has no <bit> bit_cast.
        double x = a.as_number(), y = b.as_number();
        return std::memcmp(&x, &y, sizeof x) == 0;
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
