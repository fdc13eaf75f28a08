#pragma once

// The forwarding inside each speech synthesis stand-in. WebKit's library needs thirteen flite
// libraries (about 50 MiB of files, whose loading binds tens of thousands of symbols and dirties
// their pages in every process that holds WebKit) for speech synthesis, which almost no page
// uses. Each stand-in is a small library under the SONAME of one of them, exporting the functions
// WebKit imports from it (generate_speech_stand_ins.sh writes them from WebKit's own imports);
// loaded in the real one's place, it leaves the real libraries unloaded until a page speaks. The
// first call of any of its functions loads the real library by its full path, with the real
// flite libraries it needs first, and every call then jumps straight on to the real function,
// with the caller's arguments and return untouched, whatever the function's signature.
//
// Included only by the generated sources, one stand-in each, which define the three arrays
// declared below and then use the two macros at the end.

#if !defined(__x86_64__)
#error "the speech synthesis stand-ins forward calls on x86-64 only"
#endif

#include <dlfcn.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
// The real libraries' full paths, each after the real flite libraries it needs, the one this
// stand-in stands in for last; null-ended.
__attribute__((visibility("hidden"))) extern const char* const velk_speech_real_libraries[];
// The stand-in's functions, in the order of their stubs; null-ended.
__attribute__((visibility("hidden"))) extern const char* const velk_speech_function_names[];
// One slot per function: the real function once it is known, null before.
__attribute__((visibility("hidden"))) extern void* velk_speech_targets[];
}

namespace speech_stand_in {
namespace {

pthread_once_t g_loadOnce = PTHREAD_ONCE_INIT;
// The real library itself, the last of velk_speech_real_libraries, once loaded.
void* g_real = nullptr;

// Loads the real libraries, each into the global scope: the real ones that need others find
// this stand-in and its siblings under the names they need, so their own references to the rest
// of flite must find the real libraries globally. Once, from whichever thread calls first.
void LoadRealLibraries() {
  for (const char* const* path = velk_speech_real_libraries; *path != nullptr; ++path) {
    g_real = dlopen(*path, RTLD_NOW | RTLD_GLOBAL);
    if (g_real == nullptr) {
      std::fprintf(stderr, "velk-launcher: speech synthesis: cannot load %s: %s\n", *path,
                   dlerror());
      return;
    }
  }
}

}  // namespace

// The real function of stub `index`, loading the real libraries on the first call. A process
// whose real flite libraries are gone (the package of WebKit's speech synthesis removed) cannot
// go on with the call, whose result its caller depends on: it ends, with one line saying why.
extern "C" __attribute__((visibility("hidden"), used)) void* velk_speech_resolve(unsigned index) {
  pthread_once(&g_loadOnce, LoadRealLibraries);
  void* function = g_real == nullptr ? nullptr : dlsym(g_real, velk_speech_function_names[index]);
  if (function == nullptr) {
    std::fprintf(stderr, "velk-launcher: speech synthesis: no %s in the real library\n",
                 velk_speech_function_names[index]);
    std::abort();
  }
  __atomic_store_n(&velk_speech_targets[index], function, __ATOMIC_RELEASE);
  return function;
}

}  // namespace speech_stand_in

// The slow path of every stub: the stub's index in %r11d. Saves the argument registers (the
// vector ones too, and %rax, which carries a variadic call's count of them), asks for the real
// function and jumps on to it with the registers as the caller left them. Seven pushes keep the
// stack 16-byte aligned for the call.
#define SPEECH_STAND_IN_FORWARDER                                      \
  asm(".pushsection .text\n"                                           \
      ".p2align 4\n"                                                   \
      ".hidden velk_speech_forward_first\n"                            \
      ".type velk_speech_forward_first, @function\n"                   \
      "velk_speech_forward_first:\n"                                   \
      "  pushq %rdi\n  pushq %rsi\n  pushq %rdx\n"                     \
      "  pushq %rcx\n  pushq %r8\n  pushq %r9\n"                       \
      "  pushq %rax\n"                                                 \
      "  subq $128, %rsp\n"                                            \
      "  movdqu %xmm0, 0(%rsp)\n  movdqu %xmm1, 16(%rsp)\n"            \
      "  movdqu %xmm2, 32(%rsp)\n  movdqu %xmm3, 48(%rsp)\n"           \
      "  movdqu %xmm4, 64(%rsp)\n  movdqu %xmm5, 80(%rsp)\n"           \
      "  movdqu %xmm6, 96(%rsp)\n  movdqu %xmm7, 112(%rsp)\n"          \
      "  movl %r11d, %edi\n"                                           \
      "  call velk_speech_resolve\n"                                   \
      "  movq %rax, %r11\n"                                            \
      "  movdqu 0(%rsp), %xmm0\n  movdqu 16(%rsp), %xmm1\n"            \
      "  movdqu 32(%rsp), %xmm2\n  movdqu 48(%rsp), %xmm3\n"           \
      "  movdqu 64(%rsp), %xmm4\n  movdqu 80(%rsp), %xmm5\n"           \
      "  movdqu 96(%rsp), %xmm6\n  movdqu 112(%rsp), %xmm7\n"          \
      "  addq $128, %rsp\n"                                            \
      "  popq %rax\n"                                                  \
      "  popq %r9\n  popq %r8\n  popq %rcx\n"                          \
      "  popq %rdx\n  popq %rsi\n  popq %rdi\n"                        \
      "  jmpq *%r11\n"                                                 \
      ".size velk_speech_forward_first, .-velk_speech_forward_first\n" \
      ".popsection\n");

// One exported stub: jumps to the real function when it is known, and to the slow path
// otherwise. It touches only %r11, which no call passes anything in.
#define SPEECH_STAND_IN_FUNCTION(name, index) \
  asm(".pushsection .text\n"                  \
      ".p2align 4\n"                          \
      ".globl " #name                         \
      "\n"                                    \
      ".type " #name ", @function\n" #name    \
      ":\n"                                   \
      "  endbr64\n"                           \
      "  movq velk_speech_targets+8*" #index  \
      "(%rip), %r11\n"                        \
      "  testq %r11, %r11\n"                  \
      "  jz 1f\n"                             \
      "  jmpq *%r11\n"                        \
      "1:\n"                                  \
      "  movl $" #index                       \
      ", %r11d\n"                             \
      "  jmp velk_speech_forward_first\n"     \
      ".size " #name ", .-" #name             \
      "\n"                                    \
      ".popsection\n");
