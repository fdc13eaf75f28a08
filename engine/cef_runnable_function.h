#pragma once

// A task that calls a free function with bound arguments, for work that belongs to no counted
// object, such as closing a file whose owner is already gone.

#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/cef_ref_counted.h"
#include "engine/cef_task.h"

template <class... Args>
class CefRunnableFunction final : public CefTask, public CefRefCounted {
 public:
  using Function = void (*)(Args...);

  // Binds `function` (which must not be null) to copies of `arguments`. The argument types are
  // taken from the function alone, so `new CefRunnableFunction(&Close, file)` needs no template
  // arguments.
  explicit CefRunnableFunction(Function function, std::type_identity_t<Args>... arguments)
      : function(function), arguments(std::move(arguments)...) {}

  // Calls the function with the bound arguments. Running the task again calls it again.
  void Execute(CefThreadId) override {
    std::apply([this](auto&... bound) { function(bound...); }, arguments);
  }

 private:
  Function function;
  std::tuple<std::decay_t<Args>...> arguments;
};
