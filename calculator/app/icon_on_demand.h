#pragma once

#include <QByteArray>
#include <QIcon>

namespace calculator::app {

// An icon whose picture is decoded from the file's bytes the first time a window system asks for
// it (a pixmap, its sizes or a paint), not when it is made: decoding loads an image-format
// plugin, which a window that is not yet on the screen need not wait for. The bytes are taken to
// hold a picture, so the icon never reports itself null.
QIcon IconDecodedOnDemand(QByteArray fileBytes, const char* format);

}  // namespace calculator::app
