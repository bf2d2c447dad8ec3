#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace slog {

// A loaded scene: its objects in creation order and its object templates, which stay out of play.
class Scene {
  public:
    Scene(Runtime& rt, std::string name, int build_index)
        : rt_(&rt), name_(std::move(name)), build_index_(build_index) {}
    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }

    // A new object, not yet live; the runtime brings it to life.
    Object& create(std::string name, Object* parent = nullptr);
    Object& create_template(std::string name, Object* parent = nullptr);
    // Room for `n` more children of `parent` (the roots, or the template roots, for null), for a
    // builder that knows how many follow: their list then grows once.
    void reserve_children(Object* parent, bool templ, std::size_t n);

    // "a/b/c" from the roots; templates are found by their own names.
    Object* find(std::string_view path) const;
    Object* find_template(std::string_view path) const;
    std::span<Object* const> roots() const { return roots_; }
    std::span<Object* const> template_roots() const { return template_roots_; }
    const std::vector<ObjectPtr>& objects() const { return objects_; }
    const std::vector<ObjectPtr>& templates() const { return templates_; }

  private:
    friend class Runtime;
    friend class Object;
    static Object* find_in(std::span<Object* const> roots, std::string_view path);
    Runtime* rt_;
    std::string name_;
    int build_index_;
    std::vector<ObjectPtr> objects_, templates_;
    std::vector<Object*> roots_, template_roots_;
};

}  // namespace slog
