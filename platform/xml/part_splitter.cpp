#include "platform/xml/part_splitter.h"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/xml/xml_chars.h"
#include "platform/xml/xml_encoding.h"

namespace platform::xml::detail {

namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

// Trims and packs white space; "" for a blank text.
std::string normalise(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const char c : text) {
        if (isXmlSpace(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

class Splitter {
public:
    Splitter(std::vector<XmlScanner::Part>& parts, std::string_view input, Document& document)
        : parts_(parts), input_(input), document_(document) {}

    std::string text(const XML_Char* s) const { return text(std::string_view(s)); }
    std::string text(std::string_view s) const { return fromExpat(s, document_.utf8); }

    void add(PartType type, std::string name, std::string content) {
        parts_.push_back({type, std::move(name), std::move(content)});
    }

    void flushText() {
        if (pending_.empty()) return;
        std::string content = normalise(text(pending_));
        pending_.clear();
        if (!content.empty()) add(ptContent, currentName_, std::move(content));
    }

    // After a fault: a record in progress goes, text in hand with it.
    void endAtFault() {
        if (!recordStart_) {
            flushText();
            return;
        }
        parts_.resize(*recordStart_);
        pending_.clear();
    }

    bool isRecordElement(const XML_Char* name) const {
        return !document_.recordElement.empty() && document_.recordElement == name;
    }

    static void onStart(void* self, const XML_Char* name, const XML_Char** atts) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        // An empty-element tag reaches us as a start and an end; only its
        // raw bytes ("/>") tell it apart.
        const XML_Index at = XML_GetCurrentByteIndex(s.parser_);
        const int count = XML_GetCurrentByteCount(s.parser_);
        const bool empty = at >= 0 && count >= 2 && static_cast<std::size_t>(at + count) <= s.input_.size() &&
                           s.input_[at + count - 2] == '/';
        s.emptyStack_.push_back(empty);
        if (s.isRecordElement(name)) s.recordStart_ = s.parts_.size();
        s.currentName_ = s.text(name);
        s.add(empty ? ptEmptyTag : ptStartTag, s.currentName_, {});
        for (; atts && atts[0] && atts[1]; atts += 2)
            s.parts_.back().attributes.emplace_back(s.text(atts[0]), s.text(atts[1]));
    }

    static void onEnd(void* self, const XML_Char* name) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        if (s.isRecordElement(name)) s.recordStart_.reset();
        bool empty = false;
        if (!s.emptyStack_.empty()) {
            empty = s.emptyStack_.back();
            s.emptyStack_.pop_back();
        }
        if (empty) return;
        s.currentName_ = s.text(name);
        s.add(ptEndTag, s.currentName_, {});
    }

    static void onText(void* self, const XML_Char* data, int length) {
        auto& s = *static_cast<Splitter*>(self);
        (s.inCData_ ? s.cdata_ : s.pending_).append(data, static_cast<std::size_t>(length));
    }

    static void onCDataStart(void* self) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        s.inCData_ = true;
        s.cdata_.clear();
    }

    static void onCDataEnd(void* self) {
        auto& s = *static_cast<Splitter*>(self);
        s.inCData_ = false;
        s.add(ptCData, s.currentName_, s.text(s.cdata_));
        s.cdata_.clear();
    }

    static void onComment(void* self, const XML_Char* data) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        s.add(ptComment, {}, s.text(data));
    }

    static void onPI(void* self, const XML_Char* target, const XML_Char* data) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        s.currentName_ = s.text(target);
        s.add(ptPI, s.currentName_, s.text(data));
    }

    static void onDecl(void* self, const XML_Char*, const XML_Char*, int) {
        auto& s = *static_cast<Splitter*>(self);
        s.add(ptXmlProlog, "xml", {});
    }

    static void onDoctype(void* self, const XML_Char* name, const XML_Char*, const XML_Char*, int) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        s.add(ptDtdc, s.text(name), {});
    }

    // A reference to an entity no declaration was read for. When the
    // document type has parts expat does not read (an external subset,
    // parameter entities), the entity may be declared there and is dropped,
    // as expat itself does; otherwise the reference is plain text that
    // happens to look like one, kept as typed.
    static void onSkipped(void* self, const XML_Char* name, int parameterEntity) {
        auto& s = *static_cast<Splitter*>(self);
        if (parameterEntity || s.document_.notStandalone) return;
        s.pending_.append("&").append(name).append(";");
        s.undefinedEntity_ = true;
    }

    static int onNotStandalone(void* self) {
        static_cast<Splitter*>(self)->document_.notStandalone = true;
        return 1;  // go on
    }

    // An entity reference was kept as text.
    bool keptUndefinedEntity() const { return undefinedEntity_; }

    XML_Parser parser_ = nullptr;

private:
    std::vector<XmlScanner::Part>& parts_;
    std::string_view input_;
    Document& document_;
    std::string currentName_;
    std::string pending_;
    std::string cdata_;
    bool inCData_ = false;
    std::vector<bool> emptyStack_;
    std::optional<std::size_t> recordStart_;  // index in parts_
    bool undefinedEntity_ = false;
};

// Growing pieces: expat copies what it is given into a buffer of its own,
// and a run that stops at a fault near its start must not have copied the
// rest of the document, or reading a file with many faults goes quadratic.
constexpr std::size_t firstPiece = 4096;

bool isFatal(XML_Error error) {
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
    if (error == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) return true;
#endif
    return error == XML_ERROR_NO_MEMORY;
}

}  // namespace

RunEnd splitParts(std::string_view stretch, Document& document, std::vector<XmlScanner::Part>& parts) {
    // Forcing the encoding overrides whatever the declaration says; as
    // ISO-8859-1 every byte is the code point of its own value.
    Parser parser(XML_ParserCreate(document.utf8 ? "UTF-8" : "ISO-8859-1"));
    if (!parser) return {true, true, 0, "out of memory"};
    XML_Parser p = parser.get();
    Splitter splitter(parts, stretch, document);
    splitter.parser_ = p;
    XML_SetUserData(p, &splitter);
    XML_SetElementHandler(p, &Splitter::onStart, &Splitter::onEnd);
    XML_SetCharacterDataHandler(p, &Splitter::onText);
    XML_SetCdataSectionHandler(p, &Splitter::onCDataStart, &Splitter::onCDataEnd);
    XML_SetCommentHandler(p, &Splitter::onComment);
    XML_SetProcessingInstructionHandler(p, &Splitter::onPI);
    XML_SetXmlDeclHandler(p, &Splitter::onDecl);
    XML_SetStartDoctypeDeclHandler(p, &Splitter::onDoctype);
    // Unknown entities reach onSkipped instead of ending the document.
    XML_UseForeignDTD(p, XML_TRUE);
    XML_SetSkippedEntityHandler(p, &Splitter::onSkipped);
    XML_SetNotStandaloneHandler(p, &Splitter::onNotStandalone);
    // No external entity is ever fetched, and expansion of internal ones is
    // held to a small multiple of the document.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, XmlScanner::maxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, 1024u * 1024u);
#endif

    XML_Status status = XML_STATUS_OK;
    std::size_t done = 0;
    for (std::size_t piece = firstPiece; status == XML_STATUS_OK; piece *= 2) {
        const std::size_t n = std::min(piece, stretch.size() - done);
        const bool last = done + n == stretch.size();
        // expat takes an int length; files are bounded far below that.
        status = XML_Parse(p, stretch.data() + done, static_cast<int>(n), last);
        done += n;
        if (last) break;
    }

    if (status == XML_STATUS_OK) {
        splitter.flushText();
        if (!splitter.keptUndefinedEntity()) return {};
        return {false, false, 0, XML_ErrorString(XML_ERROR_UNDEFINED_ENTITY)};
    }
    splitter.endAtFault();
    const XML_Error error = XML_GetErrorCode(p);
    const XML_Index at = XML_GetCurrentByteIndex(p);
    const char* message = XML_ErrorString(error);
    return {true, isFatal(error), at < 0 ? stretch.size() : static_cast<std::size_t>(at),
            message ? message : "malformed document"};
}

}  // namespace platform::xml::detail
