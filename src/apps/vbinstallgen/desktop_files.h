#pragma once

// The suite's place on a Linux desktop, written from the runtime's tool and list-type tables:
// a desktop entry for the Controller and for every tool program, and the shared-mime-info
// package that names the suite's file types. Opening one of these files starts the Controller
// with it, and a type shows the icon of the tool that owns it.

#include <optional>
#include <string>
#include <vector>

namespace vb::installgen {

struct GeneratedFile {
    std::string path; // relative to the output folder
    std::string text;
};

// The MIME type of a list type's files, "application/x-verbarium7-word-list"; empty for the
// types the suite does not own (plain text, web pages, ...).
std::string MimeTypeOfListType(int listType);

// The desktop entries, "applications/<program>.desktop"; no value when a tool of the runtime's
// table has no description here (the message names it).
std::optional<std::vector<GeneratedFile>> DesktopEntries(std::string &error);

// "mime/packages/verbarium7.xml"
GeneratedFile MimePackage();

} // namespace vb::installgen
