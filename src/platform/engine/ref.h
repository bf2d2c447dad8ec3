#pragma once
// Checked references and lists. A missing object or an index past the end of an editor-set list
// throws a SceneError naming the field; the dispatch that ran the code logs it and goes on.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/errors.h"

namespace slog {

// Shared by an object and everything that refers to it; cleared when the object is destroyed.
struct Life {
    bool alive = true;
};

// What a reference made with a pointer but no Life holds instead: an object already gone. A set
// pointer then always has a Life to ask, and the check before each use is one test shorter.
inline constexpr Life kNoLife{false};

[[noreturn]] void throw_missing(const std::string* label, bool destroyed);
[[noreturn]] void throw_index(const std::string* label, std::size_t i, std::size_t size);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* p, std::shared_ptr<const Life> life)
        : ptr_(p), life_(life ? std::move(life) : std::shared_ptr<const Life>(life, &kNoLife)) {}
    Ref(const Ref&) = default;
    // Assigning keeps this field's label: errors name the field, not where the value came from.
    Ref& operator=(const Ref& o) {
        ptr_ = o.ptr_;
        life_ = o.life_;
        return *this;
    }

    // A set pointer always comes with a Life (see kNoLife).
    bool present() const { return ptr_ && life_->alive; }
    explicit operator bool() const { return present(); }
    T& get() const {
        if (!present()) throw_missing(label_, ptr_ != nullptr);
        return *ptr_;
    }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    // The pointee whether or not it is still alive; for bookkeeping, never for use.
    T* raw() const { return ptr_; }
    // Where the pointer is kept, for a frame to read it ahead of the behaviour that uses it.
    T* const* raw_slot() const { return &ptr_; }
    void reset() { ptr_ = nullptr, life_.reset(); }
    void set_label(const std::string* label) { label_ = label; }
    bool operator==(const Ref& o) const { return ptr_ == o.ptr_; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<const Life> life_;
    const std::string* label_ = nullptr;
};

// An editor-set list of values, checked on every index.
template <class T>
class List {
  public:
    List() = default;
    List(std::vector<T> v) : items_(std::move(v)) {}
    T& operator[](std::size_t i) {
        if (i >= items_.size()) throw_index(label_, i, items_.size());
        return items_[i];
    }
    const T& operator[](std::size_t i) const {
        if (i >= items_.size()) throw_index(label_, i, items_.size());
        return items_[i];
    }
    std::size_t size() const { return items_.size(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }
    void set_label(const std::string* label) { label_ = label; }
    const std::string* label() const { return label_; }

  private:
    std::vector<T> items_;
    const std::string* label_ = nullptr;
};

// A list of references: an index past the end and a missing entry are both scene errors.
template <class T>
class RefList {
  public:
    T& operator[](std::size_t i) const {
        if (i >= items_.size()) throw_index(label_, i, items_.size());
        const Ref<T>& r = items_[i];
        if (!r.present()) throw_missing_at(i, r.raw() != nullptr);
        return *r.raw();
    }
    bool present(std::size_t i) const { return i < items_.size() && items_[i].present(); }
    std::size_t size() const { return items_.size(); }
    const std::vector<Ref<T>>& refs() const { return items_; }
    std::vector<Ref<T>>& refs() { return items_; }
    void push_back(Ref<T> r) { items_.push_back(std::move(r)); }
    void set_label(const std::string* label) { label_ = label; }

  private:
    [[noreturn]] void throw_missing_at(std::size_t i, bool destroyed) const {
        std::string l = (label_ ? *label_ : std::string("list")) + "[" + std::to_string(i) + "]";
        throw_missing(&l, destroyed);
    }
    std::vector<Ref<T>> items_;
    const std::string* label_ = nullptr;
};

}  // namespace slog
