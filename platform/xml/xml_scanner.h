#pragma once
// A pull scanner over a whole XML document, on expat. The document is read
// into memory and split into parts up front; scan() then steps through them.
//
// Parts and what they carry:
// - ptStartTag, ptEndTag, ptEmptyTag ("<a/>", not followed by an end tag):
//   name = element name. Start and empty tags keep their attributes, in
//   document order, values with references replaced (curAttribute).
// - ptContent: content = the text between two markups with entities and
//   character references replaced, leading/trailing white space removed and
//   every inner run of white space (space, tab, CR, LF) packed to one space;
//   blank texts are not delivered. name = the name of the most recent start,
//   end or empty tag, or processing-instruction target (comments, CDATA, the
//   prolog and the document type leave it unchanged; "" before any).
// - ptCData: content = the raw text of a CDATA section; name as for text.
// - ptComment: content = the comment's text.  ptPI: name = target,
//   content = the instruction's data.  ptXmlProlog: the XML declaration.
//   ptDtdc: the document type declaration, name = its root name.
//
// Encoding. A document beginning with an XML declaration that names UTF-8
// (any letter case) or no encoding is decoded from UTF-8 into Windows-1252,
// characters Windows-1252 lacks, and bytes that are not UTF-8, becoming
// 0xBF. Without a declaration, or with any other encoding name, the bytes
// are taken as they stand. A UTF-8 byte-order mark is skipped and counts as
// a declaration naming UTF-8 unless a declaration names another encoding.
// Blanks before the declaration (after the mark) are skipped.
//
// Slips of hand-typed text are read as the text meant, kept as they stand:
// an "&" that is bare or begins a reference to no character or to an
// entity nothing declares (such as "&atilde;"), and a "<" that cannot begin
// markup or opens a comment, CDATA section or processing instruction never
// closed. A reference to an entity the document type may declare in parts
// never read (external subset, parameter entities) is dropped, as expat does.
//
// Other faults do not reject the document either. Without a record element
// the parts before the first fault are delivered, the rest are not. With
// one, a fault loses only the record in progress (the parts from the last
// start tag of the record element not yet closed) and reading goes on at
// the next start tag of the record element after the fault, outside
// comments, CDATA sections and instructions. From there each record is read
// as a document of its own: between records only comments and instructions
// are delivered, and entities declared in the document type are no longer
// known. wellFormed() is false after any fault or slip.
//
// Hostile files: external entities are never fetched, entity expansion is
// bounded (output at most maxAmplification times the input once it exceeds
// 1 MiB; exceeding it ends the reading at once, record element or not),
// files larger than maxFileSize are not read, and the work is linear in the
// size of the document however many faults it has.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

namespace detail {
struct RepairedMarkup;
}

enum PartType { ptNone, ptXmlProlog, ptComment, ptPI, ptDtdc, ptStartTag, ptEmptyTag, ptEndTag, ptContent, ptCData };

class XmlScanner {
public:
    static constexpr std::uintmax_t maxFileSize = 4u * 1024u * 1024u;  // bytes
    static constexpr float maxAmplification = 8.0f;

    XmlScanner() = default;
    // `recordElement`: ASCII name of the element that holds one record of
    // the document; a fault then loses only the record it stands in.
    explicit XmlScanner(std::string recordElement) : recordElement_(std::move(recordElement)) {}

    // Reads the whole file (read-only) and splits it into parts. False, with
    // no parts, when the file cannot be read or is larger than maxFileSize.
    bool loadFromFile(const std::filesystem::path& path);
    // Splits `document` (raw bytes) into parts.
    void loadFromBuffer(std::string_view document);

    // Goes back before the first part.
    void startScan() { position_ = -1; }
    // Steps to the next part; false (and ptNone) after the last one.
    bool scan();

    PartType curPartType() const;
    const std::string& curName() const;     // Windows-1252
    const std::string& curContent() const;  // Windows-1252
    // Value of attribute `name` of the current start or empty tag; null when
    // it has none of that name.
    const std::string* curAttribute(std::string_view name) const;

    // False when the document had a fault or a slip (or could not be read).
    bool wellFormed() const { return wellFormed_; }
    // Of the first fault, mostly expat's; "" when well formed.
    const std::string& errorText() const { return errorText_; }

    struct Part {
        PartType type = ptNone;
        std::string name;
        std::string content;
        std::vector<std::pair<std::string, std::string>> attributes;  // name, value
    };
    const std::vector<Part>& parts() const { return parts_; }

private:
    void split(const detail::RepairedMarkup& markup, bool utf8);

    std::string recordElement_;
    std::vector<Part> parts_;
    long position_ = -1;
    bool wellFormed_ = false;
    std::string errorText_;
};

}  // namespace platform::xml
