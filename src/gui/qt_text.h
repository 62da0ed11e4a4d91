#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ardunel {

// The core keeps texts and paths as byte strings; the widgets want QString. Every crossing goes
// through these functions so that the rules stay in one place.

// Log lines, titles and message texts: UTF-8 when the bytes are valid UTF-8, otherwise Latin-1,
// so that a name from an old Windows file still shows every byte as some character.
QString TextFromBytes(std::string_view bytes);

// What the user typed, for the core.
std::string TextToBytes(const QString& text);

// File names in the file system's own encoding, both ways.
QString PathFromBytes(const std::string& path);
std::string PathToBytes(const QString& path);

} // namespace ardunel
