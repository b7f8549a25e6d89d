#include <cctype>
#include <optional>
#include <string>

#include "engine/conversion_error.h"
#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "error_box.h"
#include "field_limits.h"
#include "listings.h"
#include "main_window.h"
#include "names/paths.h"
#include "names/sample_rate_rule.h"
#include "window_system/cursor.h"
#include "window_system/message_box.h"
#include "window_system/sound_playing.h"
#include "window_system/window_services.h"

namespace quavermill {

namespace {

// Taking the message resets the code, so the next command starts clean.
void ShowConversionError(QWidget* window) {
  if (GetConversionError() != ceSuccess) ShowErrorBox(window, TakeConversionMessage());
}

// A name that no file can have fails as one that cannot be opened. No engine call was made for
// it, so the code is left as the engine's calls set it.
void ShowCannotOpen(QWidget* window) { ShowErrorBox(window, ErrorMessages[ceCannotOpen]); }

}  // namespace

void MainWindow::OnConvert(const Notification&) {
  std::optional<ConversionPaths> paths =
      PathsForConversion(*m_directories, GetWindowText(m_fileNameEdit, kFileNameBufferSize));
  std::optional<std::int32_t> rate = ReadSampleRate();
  if (!rate) return;
  if (!IsStandardRate(*rate) && MessageBox(this, "Frequency is not a standard sample rate",
                                           "Warning", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    return;
  }
  if (!paths) {
    ShowCannotOpen(this);
  } else if (ConvertSoundFile(*m_directories, paths->source, paths->destination, *rate)) {
    ListFiles(this, *m_directories, m_fileMask);
  } else {
    ShowConversionError(this);
  }
}

void MainWindow::OnTest(const Notification&) {
  std::string name = GetWindowText(m_fileNameEdit, kFileNameBufferSize);
  std::optional<std::int32_t> rate = ReadSampleRate();
  if (!rate) return;
  WaitCursor hourglass;
  std::optional<std::string> path = ExpandPath(*m_directories, name);
  if (!path) {
    ShowCannotOpen(this);
    return;
  }
  // Nothing comes back, and nothing is shown, for a sound too short to be worth playing.
  if (std::optional<SoundImage> image = LoadSoundImage(*m_directories, *path, *rate)) {
    Play(*image);
  } else {
    ShowConversionError(this);
  }
}

// Returns when the sound has ended or been stopped; the image is released right after.
void MainWindow::Play(const SoundImage& image) {
  m_playing = true;
  SoundPlayed played = sndPlaySound(this, m_exitButton, image.data(), SND_MEMORY);
  m_playing = false;
  if (!played.outcome) {
    // The shell tool's line goes on after the file's name; the box begins a sentence.
    std::string text = played.outcome.Error().reason;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    ShowErrorBox(this, text);
  }
  if (played.end == SoundEnd::WindowClosing) close();
}

}  // namespace quavermill
