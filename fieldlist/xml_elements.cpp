// The XML element stream's scan of tags, comments and CDATA, one wanted element at a time.
#include "fieldlist/xml_elements.h"

#include "fieldlist/workbook_error.h"
#include "fieldlist/workbook_limits.h"

#include <cstring>

namespace sorrelby {

// Splits XML that arrives in pieces into tags and text, and builds a small tree only for the
// elements a predicate asks for. feed() switches between text and markup, markupEnds() finds where
// a piece of markup stops, and startTag() and endTag() keep the stack of open elements. From the
// start of a wanted element its raw bytes are gathered until its end tag; then deliver() parses
// them and calls the handler. A tag may be cut anywhere between two feed() calls, as the scan's
// state lives in members, and finish() comes after the last piece.
std::string_view localName(std::string_view name)
{
    auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

namespace {

bool endsWith(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail;
}

bool startsWith(const std::string& text, std::string_view head)
{
    return std::string_view(text).substr(0, head.size()) == head;
}

bool isNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

} // namespace

XmlElementStream::XmlElementStream(Wanted wanted, Handler handler)
    : m_wanted(std::move(wanted))
    , m_handler(std::move(handler))
{
}

// The limit is tested before the buffer grows, so the capture never exceeds maxElementBytes.
void XmlElementStream::append(std::string_view bytes)
{
    if (m_capture.size() + bytes.size() > workbookLimits::maxElementBytes)
        throw WorkbookError(
            "an XML element is larger than " + std::to_string(workbookLimits::maxElementBytes) + " bytes");
    m_capture.append(bytes);
}

void XmlElementStream::feed(const char* data, std::size_t size)
{
    std::size_t i = 0;
    if (!m_started && size > 0) {
        m_started = true;
        if (size >= 2
            && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF')))
            throw WorkbookError("the XML is in UTF-16, which is not supported");
    }
    while (i < size) {
        if (m_state == State::text) {
            const void* found = std::memchr(data + i, '<', size - i);
            std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
            if (m_capturing)
                append(std::string_view(data + i, end - i));
            i = end;
            if (found) {
                ++i;
                startMarkup();
            }
            continue;
        }
        // Inside markup: take bytes up to its end, as far as this piece goes.
        while (i < size) {
            char c = data[i++];
            m_token += c;
            // Needed besides the limit in append(), which does not see markup outside a wanted
            // element, such as a long comment.
            if (m_token.size() > workbookLimits::maxElementBytes)
                throw WorkbookError("an XML tag is larger than "
                    + std::to_string(workbookLimits::maxElementBytes) + " bytes");
            if (markupEnds(c)) {
                handleMarkup();
                m_state = State::text;
                break;
            }
        }
    }
}

void XmlElementStream::startMarkup()
{
    m_state = State::markup;
    m_markup = Markup::unknown;
    m_quote = 0;
    m_token.clear();
    m_token.push_back('<');
}

bool XmlElementStream::markupEnds(char c)
{
    if (m_markup == Markup::unknown) {
        // m_token is "<" and c.
        switch (c) {
        case '/':
            m_markup = Markup::endTag;
            return false;
        case '?':
            m_markup = Markup::instruction;
            return false;
        case '!':
            m_markup = Markup::bang;
            return false;
        default:
            if (isNameEnd(c))
                throw WorkbookError("the XML is malformed (a \"<\" starts no tag)");
            m_markup = Markup::startTag;
            return false;
        }
    }
    switch (m_markup) {
    case Markup::startTag:
        // Inside quotes a ">" belongs to the attribute value, and so does the other kind of quote;
        // only the quote that opened the value closes it.
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '>') {
            return true;
        }
        return false;
    case Markup::endTag:
        return c == '>';
    case Markup::instruction:
        // Four bytes at least, so that the question mark of the opening is not taken for the one
        // of the end.
        return m_token.size() >= 4 && endsWith(m_token, "?>");
    case Markup::bang:
        // The kind shows only after several bytes. While m_token is still a beginning of either
        // opening, as after "<!-", the calls with swapped arguments keep the decision open.
        if (startsWith(m_token, "<!--")) {
            m_markup = Markup::comment;
        } else if (startsWith(m_token, "<![CDATA[")) {
            m_markup = Markup::cdata;
        } else if (!startsWith("<!--", m_token) && !startsWith("<![CDATA[", m_token)) {
            // <!DOCTYPE or another declaration: entities could be declared there.
            throw WorkbookError("the XML holds a document type declaration, which is not allowed");
        }
        return false;
    case Markup::comment:
        // Four bytes of opening and three of end, so the opening's dashes cannot count towards the
        // end; for CDATA below it is nine and three.
        return m_token.size() >= 7 && endsWith(m_token, "-->");
    case Markup::cdata:
        return m_token.size() >= 12 && endsWith(m_token, "]]>");
    case Markup::unknown:
        break;
    }
    return false;
}

void XmlElementStream::handleMarkup()
{
    switch (m_markup) {
    case Markup::startTag:
        startTag();
        break;
    case Markup::endTag:
        endTag();
        break;
    default: // comments, processing instructions, CDATA sections
        if (m_capturing)
            append(m_token);
        break;
    }
}

void XmlElementStream::startTag()
{
    std::size_t nameEnd = 1;
    while (nameEnd < m_token.size() && !isNameEnd(m_token[nameEnd]))
        ++nameEnd;
    std::string name = m_token.substr(1, nameEnd - 1);
    bool selfClosing = m_token.size() >= 3 && m_token[m_token.size() - 2] == '/';
    if (m_path.empty()) {
        if (m_sawRoot)
            throw WorkbookError("the XML is malformed (a second root element <" + name + ">)");
        m_sawRoot = true;
    }
    if (m_capturing) {
        // Inside a capture the predicate is not asked, so a wanted element nested in another
        // arrives only as part of the outer tree.
        append(m_token);
    } else if (m_wanted(m_path, localName(name))) {
        m_capturing = true;
        // The depth before this element is pushed. endTag() compares after its pop, so the two are
        // equal only when this very element closes: a row under sheetData has 2, while its cells
        // close at 3.
        m_captureDepth = m_path.size();
        m_capture.clear();
        append(m_token);
        if (selfClosing) {
            deliver();
            return;
        }
    }
    // No end tag will follow, so the element must not go on the stacks.
    if (selfClosing)
        return;
    if (m_path.size() >= workbookLimits::maxXmlDepth)
        throw WorkbookError(
            "the XML nests deeper than " + std::to_string(workbookLimits::maxXmlDepth) + " elements");
    // Both stacks grow and shrink together: m_path has the local names for the predicate, m_names
    // the full names that end tags must match.
    m_path.emplace_back(localName(name));
    m_names.push_back(std::move(name));
}

void XmlElementStream::endTag()
{
    std::size_t nameEnd = 2;
    while (nameEnd < m_token.size() && !isNameEnd(m_token[nameEnd]))
        ++nameEnd;
    std::string_view name = std::string_view(m_token).substr(2, nameEnd - 2);
    if (m_names.empty() || m_names.back() != name)
        throw WorkbookError("the XML is malformed (</" + std::string(name) + "> closes no open element)");
    m_names.pop_back();
    m_path.pop_back();
    if (m_capturing) {
        append(m_token);
        if (m_path.size() == m_captureDepth)
            deliver();
    }
}

void XmlElementStream::deliver()
{
    m_capturing = false;
    // The tree is parsed in place and points into m_capture, so the buffer must stay untouched
    // until reset(), and a handler must not keep the node. parse_ws_pcdata_single keeps blanks
    // that are an element's only content, so a text of one space survives.
    auto result = m_document.load_buffer_inplace(m_capture.data(), m_capture.size(),
        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!result)
        throw WorkbookError(std::string("the XML is malformed (") + result.description() + ")");
    m_handler(m_document.document_element());
    m_document.reset();
    // A buffer that has grown past 1 MiB is given up; a smaller one keeps its memory for the next
    // element.
    if (m_capture.capacity() > 1 << 20) {
        m_capture.clear();
        m_capture.shrink_to_fit();
    }
}

// Catches input that stops early, which feed() cannot tell from a pause between two pieces.
void XmlElementStream::finish()
{
    if (m_state != State::text)
        throw WorkbookError("the XML ends inside a tag");
    if (!m_path.empty())
        throw WorkbookError("the XML ends before <" + m_names.back() + "> is closed");
    if (!m_sawRoot)
        throw WorkbookError("the part holds no XML element");
}

} // namespace sorrelby
