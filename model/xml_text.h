// Text as an XML element or attribute holds it, for the few XML files the program writes (the
// desktop's MIME type, the kit's note names).
#pragma once

#include <string>
#include <string_view>

namespace kettrik {

// The five markup characters escaped; control characters, which XML 1.0 cannot hold at all,
// become blanks.
std::string XmlEscaped(std::string_view text);

} // namespace kettrik
