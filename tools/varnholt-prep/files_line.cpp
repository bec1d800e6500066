#include "tools/varnholt-prep/files_line.h"

namespace installer::prep {
namespace {

std::string ReplaceExtensionEnd(const std::string& name, char last) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name + "." + last;
  if (name.size() - dot - 1 == 3) return name.substr(0, name.size() - 1) + last;
  return name + last;
}

// One field as the script's field splitter reads it back: quoted where it holds separators.
std::string FieldText(const std::string& field) {
  std::string text;
  bool quote = field.empty();
  for (char c : field) {
    if (static_cast<unsigned char>(c) <= 32) quote = true;
    text += c;
    if (c == '"') text += '"';
  }
  return quote ? "\"" + text + "\"" : text;
}

}  // namespace

std::string CompressedDiskName(const std::string& name) { return ReplaceExtensionEnd(name, '_'); }

std::string FirstPieceName(const std::string& name) { return ReplaceExtensionEnd(name, '0'); }

std::optional<std::string> RewrittenFilesValue(installer::FieldList fields, const std::string& diskName,
                                               std::uint64_t installedSize, std::uint64_t stagedSize) {
  fields.at(0) = diskName;
  fields.at(1) = std::to_string(installedSize);
  fields.at(2) = std::to_string(stagedSize);
  std::string value;
  for (std::size_t i = 0; i < fields.size(); ++i) value += (i ? " " : "") + FieldText(fields[i]);
  if (installer::SplitFields(value) != fields) return std::nullopt;
  return value;
}

}  // namespace installer::prep
