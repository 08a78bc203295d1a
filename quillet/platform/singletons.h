// Process-wide objects created on first use and destroyed when the library unloads, in the
// reverse order of their creation (later singletons may use earlier ones while they go).
#pragma once

#include <memory>

// Registers a destroy function to run at unload. Called by ProcessSingleton; usable directly.
void AtLibraryUnload(void (*pfnDestroy)(void*), void* pObject);

// Destroys everything registered so far, newest first. Runs by itself at unload; tests call it
// to start from a clean process state.
void DestroyProcessSingletons();

// The one T of the process, constructed on first use.
template <class T>
T& ProcessSingleton() {
  static T* s_pInstance = nullptr;
  if (!s_pInstance) {
    s_pInstance = new T();
    AtLibraryUnload(
        [](void* p) {
          delete static_cast<T*>(p);
          s_pInstance = nullptr;
        },
        s_pInstance);
  }
  return *s_pInstance;
}
