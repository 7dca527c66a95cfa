#pragma once

// Finds the JSON-LD scripts of an HTML page without building a document and
// in time linear in the page size, whatever the page holds.
//
// A script is found where the page has "<script" (any letter case) whose tag,
// up to the first ">", contains type, optional white space, "=", optional
// white space, a single or double quote, "application/ld+json" (any case) and
// a quote; its content runs from after that ">" to the first following
// "</script>" (any case). An unquoted type is not recognised. Searching goes
// on after each script's closing tag. Nothing the page names is ever fetched
// or run.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovenquill {

class HtmlScriptFinder {
public:
    explicit HtmlScriptFinder(std::string_view page) : page_(page) {}

    // The content of the next JSON-LD script, in page order (a view into the
    // page); nothing once there are no more.
    std::optional<std::string_view> next();

    // Script content with the two entities pages use to escape JSON decoded:
    // "&quot;" first, then "&amp;". No other entity is touched.
    static std::string decodeEntities(std::string_view content);

private:
    std::string_view page_;
    std::size_t position_ = 0;
    bool finished_ = false;
    // The end (">") of the tag region last examined, and the start of the last
    // type attribute found in that region, so that tags sharing one region are
    // examined once.
    std::size_t regionEnd_ = std::string_view::npos;
    std::size_t lastTypeAttribute_ = std::string_view::npos;
};

}  // namespace ovenquill
