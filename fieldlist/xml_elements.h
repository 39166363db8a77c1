// Splitting an XML part, fed in pieces, into the elements a reader asks for, one at a time.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorrelby {

/// Local name of an XML name: "c" for both "c" and "x:c" (parts may bind any prefix).
std::string_view localName(std::string_view name);

/// Splits an XML part, fed in pieces as it is unpacked, into the elements a caller asks for, and
/// hands each one over parsed by pugixml on its own. Only one element is ever held, so a large
/// worksheet is read a row at a time. A document type declaration is refused, so no entity is
/// ever expanded.
class XmlElementStream {
public:
    /// wanted(path, name): take the element name (a local name) whose open ancestors, root first,
    /// have the local names in path.
    using Wanted = std::function<bool(const std::vector<std::string>& path, std::string_view name)>;
    using Handler = std::function<void(pugi::xml_node element)>;

    XmlElementStream(Wanted wanted, Handler handler);

    void feed(const char* data, std::size_t size);
    /// Checks that the part ended after its root element.
    void finish();

private:
    enum class State { text, markup };
    enum class Markup { unknown, startTag, endTag, instruction, bang, comment, cdata };

    void startMarkup();
    bool markupEnds(char c);
    void handleMarkup();
    void startTag();
    void endTag();
    void deliver();
    void append(std::string_view bytes);

    Wanted m_wanted;
    Handler m_handler;
    State m_state = State::text;
    Markup m_markup = Markup::unknown;
    char m_quote = 0;
    bool m_started = false; // the first bytes (byte order mark) have been looked at
    bool m_sawRoot = false;
    std::string m_token;
    std::vector<std::string> m_path; // local names of the open elements
    std::vector<std::string> m_names; // their full names, to match end tags
    bool m_capturing = false;
    std::size_t m_captureDepth = 0;
    std::string m_capture;
    pugi::xml_document m_document;
};

} // namespace sorrelby
