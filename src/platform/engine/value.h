#pragma once
// A parsed scene-file value. Keeps the JSON library out of every header but the loader's.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/chunks.h"

namespace slog {

class Value;
struct ValueMember;
class ValueMembers;

// Storage that values point into, counted: a document's arena, or the one block of a list, an
// object or a string built in code. The last value holding it frees it, on any thread.
class ValueHold {
  public:
    void keep() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) drop_(this);
    }

  protected:
    explicit ValueHold(void (*drop)(ValueHold*)) : drop_(drop) {}
    ~ValueHold() = default;

  private:
    std::atomic<std::size_t> refs_{1};
    void (*drop_)(ValueHold*);
};

// A list's items or an object's members, where they are stored.
template <class T>
class ValueSpan {
  public:
    using value_type = T;
    using const_iterator = const T*;
    using iterator = const T*;
    ValueSpan() = default;
    ValueSpan(const T* p, std::size_t n) : p_(p), n_(n) {}
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    const T& front() const { return p_[0]; }
    const T& back() const { return p_[n_ - 1]; }

  protected:
    const T* p_ = nullptr;
    std::size_t n_ = 0;
};

// An object's members sorted by key as a std::map keeps them, no key twice.
class ValueObjectView : public ValueSpan<ValueMember> {
  public:
    using ValueSpan::ValueSpan;
    // The member of `key`, or end().
    const ValueMember* find(std::string_view key) const;
};

// A value of a document points into the document's storage: its keys and plain strings into
// the text, its lists and members into blocks carved in order from a few large chunks. None of
// it is destroyed value by value: freeing a document drops its chunks. A value copied out of a
// document (an object's visual data) holds the whole document.
class Value {
  public:
    using Array = std::vector<Value>;  // a list being built in code
    using Object = ValueMembers;       // an object being built in code
    using ArrayView = ValueSpan<Value>;
    using ObjectView = ValueObjectView;
    enum Kind : unsigned { kNull, kBool, kNumber, kString, kArray, kObject };

    Value() = default;
    Value(bool b) : tag_(kBool) { u_.b = b; }
    Value(double d) : tag_(kNumber) { u_.d = d; }
    Value(std::string_view s);
    Value(const std::string& s) : Value(std::string_view(s)) {}
    Value(Array a);
    Value(Object o);
    Value(const Value& o) : tag_(o.tag_), u_(o.u_) {
        if (ValueHold* h = hold()) h->keep();
    }
    Value(Value&& o) noexcept : tag_(o.tag_), u_(o.u_) { o.tag_ = 0; }
    Value& operator=(const Value& o) {
        if (ValueHold* h = o.hold()) h->keep();
        drop();
        tag_ = o.tag_, u_ = o.u_;
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            drop();
            tag_ = o.tag_, u_ = o.u_;
            o.tag_ = 0;
        }
        return *this;
    }
    ~Value() { drop(); }

    Kind type() const { return static_cast<Kind>(tag_ & 7); }
    bool is_null() const { return type() == kNull; }
    bool is_bool() const { return type() == kBool; }
    bool is_number() const { return type() == kNumber; }
    bool is_string() const { return type() == kString; }
    bool is_array() const { return type() == kArray; }
    bool is_object() const { return type() == kObject; }

    // Each of these asks for its kind (checked by the callers, as before).
    bool as_bool() const { return u_.b; }
    double as_number() const { return u_.d; }
    const std::string_view& as_string() const { return u_.s; }
    ArrayView as_array() const { return {static_cast<const Value*>(u_.l.p), u_.l.n}; }
    ObjectView as_object() const { return {static_cast<const ValueMember*>(u_.l.p), u_.l.n}; }

    // Member of an object, or nullptr when absent or when this is not an object.
    const Value* find(std::string_view key) const;
    const char* kind() const {
        static const char* names[] = {"null", "bool", "number", "string", "array", "object"};
        return names[type()];
    }

    // For the readers of documents: a string, list or object stored elsewhere, held by nothing.
    // Put in place with `in()` before anything else sees it.
    static Value view(std::string_view s) {
        Value v;
        v.tag_ = kString;
        v.u_.s = s;
        return v;
    }
    static Value view(Kind k, const void* p, std::size_t n) {
        Value v;
        v.tag_ = k;
        v.u_.l = {p, n};
        return v;
    }
    // An object of the `n` members at `sorted`, their keys ascending and none twice, in one
    // block as Value(Object) makes it: for a small object built in code without a list of
    // strings. The members' values are moved from.
    static Value sorted_members(ValueMember* sorted, std::size_t n);
    // This view as a value stored in `h`: counted only by the copies made of it.
    void in(ValueHold* h) {
        if (type() >= kString) tag_ = reinterpret_cast<std::uintptr_t>(h) | type();
    }

  private:
    struct Items {
        const void* p;
        std::size_t n;
    };
    ValueHold* hold() const { return reinterpret_cast<ValueHold*>(tag_ & ~std::uintptr_t{7}); }
    void set(Kind k, ValueHold* h) { tag_ = reinterpret_cast<std::uintptr_t>(h) | k; }
    // An object of the `n` members at `m` (each a key in `first`, a Value in `second`, sorted
    // by key), keys and values moved into one heap block.
    template <class Member>
    static Value members_block(Member* m, std::size_t n);
    void drop() {
        if (ValueHold* h = hold()) h->release();
    }
    union U {
        U() : l{nullptr, 0} {}
        bool b;
        double d;
        std::string_view s;
        Items l;
    };
    std::uintptr_t tag_ = 0;  // the holder's address, the kind in its low bits
    U u_;
};

struct ValueMember {
    std::string_view first;
    Value second;
};

// An object being built in code: members sorted by key as a std::map keeps them. Becomes a
// Value in one block.
class ValueMembers {
  public:
    using value_type = std::pair<std::string, Value>;
    using List = std::vector<value_type>;
    using iterator = List::iterator;
    using const_iterator = List::const_iterator;

    ValueMembers() = default;
    // As a std::map from a list: of equal keys the first counts.
    ValueMembers(std::initializer_list<value_type> items) : items_(items) { settle(false); }
    // A copy of a stored object's members.
    ValueMembers(Value::ObjectView o) {
        items_.reserve(o.size());
        for (auto& m : o) items_.emplace_back(std::string(m.first), m.second);
    }
    // Members in the order they were read: of equal keys the last counts, as in JSON.
    static ValueMembers read(std::vector<value_type>& items) {
        ValueMembers m;
        m.items_.assign(std::make_move_iterator(items.begin()),
                        std::make_move_iterator(items.end()));
        m.settle(true);
        return m;
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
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
    friend class Value;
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

// The storage of one parsed document: its text, then its lists, members and decoded strings
// carved in order from a few large chunks, so that reading a scene costs no allocation per
// value and freeing it none per value. Blocks are carved only while the document is read, on
// the reading thread.
class DocArena : public ValueHold {
  public:
    // The reader holds a new arena until release(). The text of `text_size` bytes is filled in
    // by the reader and kept for the document's views; zero bytes follow it: the first stops
    // every scan of the parser without a test for the end, and with the rest a scan may read
    // kTextPad bytes at a time from any place up to that first zero.
    static constexpr std::size_t kTextPad = 16;
    static DocArena* make(std::size_t text_size) { return new DocArena(text_size); }
    char* text_data() { return text_; }
    std::string_view text() const { return {text_, text_size_}; }
    // Only the first `n` bytes were filled in after all.
    void cut_text(std::size_t n) {
        if (n < text_size_) text_size_ = n, std::memset(text_ + n, 0, kTextPad);
    }
    void* carve(std::size_t n, std::size_t align) {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (!chunk_ || at + n > size_) {
            grow(n + align);
            at = (used_ + align - 1) & ~(align - 1);
        }
        used_ = at + n;
        return chunk_->bytes + at;
    }
    // A copy of `s` in the arena.
    std::string_view keep_string(std::string_view s) {
        if (s.empty()) return {};
        auto* p = static_cast<char*>(carve(s.size(), 1));
        std::memcpy(p, s.data(), s.size());
        return {p, s.size()};
    }

  private:
    // Chunks of the loader's shared blocks (chunks.h), kept for the next load when given
    // back; only a list larger than one comes from the heap on its own.
    struct Chunk {
        Chunk* next;
        bool own;  // from the heap, not a shared block
        alignas(std::max_align_t) char bytes[1];
    };
    explicit DocArena(std::size_t text_size)
        : ValueHold([](ValueHold* h) { delete static_cast<DocArena*>(h); }),
          text_(new char[text_size + kTextPad]),  // left as it is: the reader overwrites it
          text_size_(text_size) {
        std::memset(text_ + text_size, 0, kTextPad);
    }
    ~DocArena() {
        delete[] text_;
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
    char* text_;
    std::size_t text_size_;
    Chunk* chunk_ = nullptr;
    std::size_t size_ = 0, used_ = 0;
};

namespace value_detail {

// One block of the heap: its count, then `n` of T, then `extra` bytes.
template <class T>
struct HeapBlock : ValueHold {
    std::size_t n;
    static HeapBlock* make(std::size_t n, std::size_t extra) {
        void* p = ::operator new(items_at() + n * sizeof(T) + extra);
        return new (p) HeapBlock(n);
    }
    static constexpr std::size_t items_at() {
        return (sizeof(HeapBlock) + alignof(T) - 1) & ~(alignof(T) - 1);
    }
    T* items() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + items_at()); }
    char* extra() { return reinterpret_cast<char*>(items() + n); }

  private:
    explicit HeapBlock(std::size_t count)
        : ValueHold([](ValueHold* h) {
              auto* b = static_cast<HeapBlock*>(h);
              for (std::size_t i = 0; i < b->n; ++i) b->items()[i].~T();
              b->~HeapBlock();
              ::operator delete(b);
          }),
          n(count) {}
};

}  // namespace value_detail

inline Value::Value(std::string_view s) : tag_(kString) {
    u_.s = {};
    if (s.empty()) return;
    auto* b = value_detail::HeapBlock<char>::make(s.size(), 0);
    std::memcpy(b->items(), s.data(), s.size());
    set(kString, b);
    u_.s = std::string_view(b->items(), s.size());
}

inline Value::Value(Array a) : tag_(kArray) {
    if (a.empty()) return;
    auto* b = value_detail::HeapBlock<Value>::make(a.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) new (b->items() + i) Value(std::move(a[i]));
    set(kArray, b);
    u_.l = {b->items(), a.size()};
}

template <class Member>
Value Value::members_block(Member* m, std::size_t n) {
    Value out;
    out.tag_ = kObject;
    if (n == 0) return out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < n; ++i) chars += m[i].first.size();
    auto* b = value_detail::HeapBlock<ValueMember>::make(n, chars);
    char* keys = b->extra();
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view k = m[i].first;
        if (!k.empty()) std::memcpy(keys, k.data(), k.size());
        new (b->items() + i) ValueMember{std::string_view(keys, k.size()), std::move(m[i].second)};
        keys += k.size();
    }
    out.set(kObject, b);
    out.u_.l = {b->items(), n};
    return out;
}

inline Value::Value(Object o) : Value(members_block(o.items_.data(), o.size())) {}

inline Value Value::sorted_members(ValueMember* sorted, std::size_t n) {
    return members_block(sorted, n);
}

inline const ValueMember* ValueObjectView::find(std::string_view key) const {
    // Most objects of a scene file hold a handful of keys: one pass of equality tests (each
    // compares lengths first) costs less than a binary search's three-way compares. The first
    // match is lower_bound's.
    if (end() - begin() <= 8) {
        for (const ValueMember* it = begin(); it != end(); ++it)
            if (it->first == key) return it;
        return end();
    }
    const ValueMember* it = std::lower_bound(
        begin(), end(), key, [](const ValueMember& a, std::string_view k) { return a.first < k; });
    return it != end() && it->first == key ? it : end();
}

inline const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    auto o = as_object();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// The same document: the same kinds, members and items, numbers bit for bit (0 and -0
// differ).
inline bool identical(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::kNull:
            return true;
        case Value::kBool:
            return a.as_bool() == b.as_bool();
        case Value::kString:
            return a.as_string() == b.as_string();
        case Value::kNumber: {
            // memcpy, not bit_cast: the web build's standard library has no <bit> bit_cast.
            double x = a.as_number(), y = b.as_number();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case Value::kArray: {
            auto x = a.as_array(), y = b.as_array();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!identical(x[i], y[i])) return false;
            return true;
        }
        case Value::kObject: {
            auto x = a.as_object(), y = b.as_object();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (x[i].first != y[i].first || !identical(x[i].second, y[i].second)) return false;
            return true;
        }
    }
    return false;
}

}  // namespace slog
