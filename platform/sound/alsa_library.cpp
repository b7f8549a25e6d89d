/*
 * Binds alsa-lib at run time and hands out a table of its functions. The first call to
 * LoadAlsaLibrary builds one static Loaded, whose constructor opens the library, looks up each
 * function and then installs the silent error handler. Later calls, from any thread, get that same
 * table or the same failure: a failed load is not tried again.
 */
#include "alsa_library.h"

#include <dlfcn.h>

namespace quavermill {

namespace {

// The name its run-time package installs it under.
constexpr const char* kSoname = "libasound.so.2";

// alsa-lib reports each failure over several lines of its own; ours is the one reason given.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Function is deduced from the field passed in, which alsa-lib's header types; dlsym itself checks
// no signature.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

struct Loaded {
  AlsaLibrary library{};
  Failure failure;
  bool loaded = false;

  Loaded() {
    // Never closed, since the table's pointers lead into the library for as long as the process
    // runs.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    AlsaLibrary& a = library;
    // The chain stops at the first symbol not found, so the dlerror text read below is about that
    // one; a null handle skips every lookup.
    loaded = handle && Find(handle, "snd_pcm_open", a.pcmOpen) &&
             Find(handle, "snd_pcm_close", a.pcmClose) &&
             Find(handle, "snd_pcm_nonblock", a.pcmNonblock) &&
             Find(handle, "snd_pcm_set_params", a.pcmSetParams) &&
             Find(handle, "snd_pcm_hw_params_malloc", a.hwParamsMalloc) &&
             Find(handle, "snd_pcm_hw_params_free", a.hwParamsFree) &&
             Find(handle, "snd_pcm_hw_params_current", a.hwParamsCurrent) &&
             Find(handle, "snd_pcm_hw_params_get_rate", a.hwParamsGetRate) &&
             Find(handle, "snd_pcm_sw_params_malloc", a.swParamsMalloc) &&
             Find(handle, "snd_pcm_sw_params_free", a.swParamsFree) &&
             Find(handle, "snd_pcm_sw_params_current", a.swParamsCurrent) &&
             Find(handle, "snd_pcm_sw_params_set_start_threshold", a.swParamsSetStartThreshold) &&
             Find(handle, "snd_pcm_sw_params", a.swParams) &&
             Find(handle, "snd_pcm_writei", a.pcmWritei) &&
             Find(handle, "snd_pcm_recover", a.pcmRecover) &&
             Find(handle, "snd_pcm_drop", a.pcmDrop) && Find(handle, "snd_pcm_drain", a.pcmDrain) &&
             Find(handle, "snd_strerror", a.strerror) &&
             Find(handle, "snd_lib_error_set_handler", setErrorHandler);
    if (!loaded) {
      const char* reason = ::dlerror();
      failure = {{},
                 Finding::NoSoundLibrary,
                 std::string("alsa-lib cannot be loaded: ") + (reason ? reason : kSoname)};
      return;
    }
    setErrorHandler(&QuietAlsaError);
  }
};

}  // namespace

Result<const AlsaLibrary*> LoadAlsaLibrary() {
  static const Loaded loaded;
  if (!loaded.loaded) return loaded.failure;
  return &loaded.library;
}

}  // namespace quavermill
