/*
 * Builds the registrations for the two document kinds, each a brace-initialised
 * FileTypeRegistration whose MIME type comes from a class name.
 */
#include "platform/document_types.h"

namespace kettrik {

// MimeTypeForClass lower-cases "KettrikFile" to application/x-kettrikfile, and both extensions map
// to it.
FileTypeRegistration KettrikFileType(const std::string& executable,
                                     const std::string& description) {
    return {MimeTypeForClass("KettrikFile"),    description,        {".KTU", ".KTP"},
            "example.kettrik.Orvalene.desktop", "Kettrik Orvalene", executable,
            "example.kettrik.Orvalene",         "kettrik-orvalene"};
}

// "PTMFile" likewise becomes application/x-ptmfile.
FileTypeRegistration PattermoorFileType(const std::string& executable) {
    return {MimeTypeForClass("PTMFile"),
            "Pattermoor File",
            {".ptz"},
            "example.kettrik.Pattermoor.desktop",
            "Pattermoor",
            executable,
            "example.kettrik.Pattermoor",
            ""};
}

} // namespace kettrik
