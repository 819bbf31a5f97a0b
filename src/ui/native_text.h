#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace quillpack::ui {

// Between the widgets' Unicode and the 8-bit text of paths, names and the packaging stores
// (the platform's narrow encoding).
inline QString FromNative(std::string_view native) {
    return QString::fromStdString(platform::NativeToUtf8(native));
}

inline std::string ToNative(const QString& text) {
    return platform::Utf8ToNative(text.toStdString());
}

}  // namespace quillpack::ui
