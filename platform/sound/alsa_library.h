#pragma once

#include <alsa/asoundlib.h>

#include "platform/system/failure.h"

namespace quavermill {

// alsa-lib, loaded when a sound is first played rather than when the program starts: loading it
// costs about half a millisecond, every start of a program that may never play a sound (a
// conversion takes less than that to copy a megabyte).
struct AlsaLibrary {
  decltype(&snd_pcm_open) pcmOpen;
  decltype(&snd_pcm_close) pcmClose;
  decltype(&snd_pcm_nonblock) pcmNonblock;
  decltype(&snd_pcm_set_params) pcmSetParams;
  decltype(&snd_pcm_hw_params_malloc) hwParamsMalloc;
  decltype(&snd_pcm_hw_params_free) hwParamsFree;
  decltype(&snd_pcm_hw_params_current) hwParamsCurrent;
  decltype(&snd_pcm_hw_params_get_rate) hwParamsGetRate;
  decltype(&snd_pcm_sw_params_malloc) swParamsMalloc;
  decltype(&snd_pcm_sw_params_free) swParamsFree;
  decltype(&snd_pcm_sw_params_current) swParamsCurrent;
  decltype(&snd_pcm_sw_params_set_start_threshold) swParamsSetStartThreshold;
  decltype(&snd_pcm_sw_params) swParams;
  decltype(&snd_pcm_writei) pcmWritei;
  decltype(&snd_pcm_recover) pcmRecover;
  decltype(&snd_pcm_drop) pcmDrop;
  decltype(&snd_pcm_drain) pcmDrain;
  decltype(&snd_strerror) strerror;
};

// The library, loaded once in a process with its own error reports silenced, or why it cannot be
// loaded, in the loader's words.
Result<const AlsaLibrary*> LoadAlsaLibrary();

}  // namespace quavermill
