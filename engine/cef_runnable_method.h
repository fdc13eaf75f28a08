#pragma once

// A task that calls a member function of a counted object with bound arguments. The task holds
// a reference to the object, so the object stays alive until the task has run and been
// released, even when every other holder lets go in the meantime.

#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_task.h"

template <class T, class... Args>
class CefRunnableMethod final : public CefTask, public CefRefCounted {
 public:
  using Method = void (T::*)(Args...);

  // Binds `method` of `object` (which must not be null) to copies of `arguments`. The argument
  // types are taken from the method alone, so `new CefRunnableMethod(this, &Class::Method)`
  // needs no template arguments.
  CefRunnableMethod(T* object, Method method, std::type_identity_t<Args>... arguments)
      : object(object), method(method), arguments(std::move(arguments)...) {}

  // Calls the method with the bound arguments. Running the task again calls it again.
  void Execute(CefThreadId) override {
    std::apply([this](auto&... bound) { (object.get()->*method)(bound...); }, arguments);
  }

 private:
  CefRefPtr<T> object;
  Method method;
  std::tuple<std::decay_t<Args>...> arguments;
};
