#pragma once

#include <QChar>

// The symbols the toolkit draws: code points of the private-use area of the FontAwesome icon
// font (family "FontAwesome", installed on the system; the toolkit ships no font file).
// A glyph travels as a one-character QString: QString(velkaron::glyph::Folder).

namespace velkaron::glyph {

inline constexpr char fontFamily[] = "FontAwesome";

inline constexpr QChar File {0xF016};
inline constexpr QChar Folder {0xF07B};
inline constexpr QChar ImageFile {0xF1C5};
inline constexpr QChar VideoFile {0xF1C8};
inline constexpr QChar AudioFile {0xF1C7};
inline constexpr QChar PdfFile {0xF1C1};
inline constexpr QChar WordFile {0xF1C2};
inline constexpr QChar SpreadsheetFile {0xF1C3};
inline constexpr QChar PresentationFile {0xF1C4};

inline constexpr QChar BatteryFull {0xF240};
inline constexpr QChar BatteryThreeQuarters {0xF241};
inline constexpr QChar BatteryHalf {0xF242};
inline constexpr QChar BatteryQuarter {0xF243};
inline constexpr QChar BatteryEmpty {0xF244};
inline constexpr QChar Lightning {0xF0E7};

inline constexpr QChar CaretLeft {0xF0D9};
inline constexpr QChar CaretRight {0xF0DA};
inline constexpr QChar Warning {0xF071};
inline constexpr QChar MusicNote {0xF001};
inline constexpr QChar Close {0xF00D};

inline constexpr QChar Microphone {0xF130};
inline constexpr QChar MicrophoneOff {0xF131};
inline constexpr QChar Eye {0xF06E};
inline constexpr QChar VolumeUp {0xF028};
inline constexpr QChar VolumeOff {0xF026};

} // namespace velkaron::glyph
