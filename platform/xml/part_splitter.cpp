#include "platform/xml/part_splitter.h"

#include <expat.h>

#include <memory>

#include "platform/xml/xml_encoding.h"

namespace platform::xml::detail {

namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
    Splitter(std::vector<XmlScanner::Part>& parts, std::string_view input, bool utf8)
        : parts_(parts), input_(input), utf8_(utf8) {}

    std::string text(const XML_Char* s) const { return text(std::string_view(s)); }
    std::string text(std::string_view s) const { return fromExpat(s, utf8_); }

    void add(PartType type, std::string name, std::string content) {
        parts_.push_back({type, std::move(name), std::move(content)});
    }

    void flushText() {
        if (pending_.empty()) return;
        std::string content = normalise(text(pending_));
        pending_.clear();
        if (!content.empty()) add(ptContent, currentName_, std::move(content));
    }

    static void onStart(void* self, const XML_Char* name, const XML_Char**) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
        // An empty-element tag reaches us as a start and an end; only its
        // raw bytes ("/>") tell it apart.
        const XML_Index at = XML_GetCurrentByteIndex(s.parser_);
        const int count = XML_GetCurrentByteCount(s.parser_);
        const bool empty = at >= 0 && count >= 2 && static_cast<std::size_t>(at + count) <= s.input_.size() &&
                           s.input_[at + count - 2] == '/';
        s.emptyStack_.push_back(empty);
        s.currentName_ = s.text(name);
        s.add(empty ? ptEmptyTag : ptStartTag, s.currentName_, {});
    }

    static void onEnd(void* self, const XML_Char* name) {
        auto& s = *static_cast<Splitter*>(self);
        s.flushText();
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
        if (parameterEntity || s.notStandalone_) return;
        s.pending_.append("&").append(name).append(";");
        s.undefinedEntity_ = true;
    }

    static int onNotStandalone(void* self) {
        static_cast<Splitter*>(self)->notStandalone_ = true;
        return 1;  // go on
    }

    // An entity reference was kept as text.
    bool keptUndefinedEntity() const { return undefinedEntity_; }

    XML_Parser parser_ = nullptr;

private:
    std::vector<XmlScanner::Part>& parts_;
    std::string_view input_;
    bool utf8_;
    std::string currentName_;
    std::string pending_;
    std::string cdata_;
    bool inCData_ = false;
    std::vector<bool> emptyStack_;
    bool notStandalone_ = false;
    bool undefinedEntity_ = false;
};

}  // namespace

RunEnd splitParts(std::string_view document, bool utf8, std::vector<XmlScanner::Part>& parts) {
    // Forcing the encoding overrides whatever the declaration says; as
    // ISO-8859-1 every byte is the code point of its own value.
    Parser parser(XML_ParserCreate(utf8 ? "UTF-8" : "ISO-8859-1"));
    if (!parser) return {false, "out of memory"};
    XML_Parser p = parser.get();
    Splitter splitter(parts, document, utf8);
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

    // expat takes an int length; files are bounded far below that.
    const auto status = XML_Parse(p, document.data(), static_cast<int>(document.size()), XML_TRUE);
    splitter.flushText();
    const XML_Error error = status != XML_STATUS_OK ? XML_GetErrorCode(p)
                            : splitter.keptUndefinedEntity() ? XML_ERROR_UNDEFINED_ENTITY
                                                        : XML_ERROR_NONE;
    if (error == XML_ERROR_NONE) return {true, {}};
    const char* message = XML_ErrorString(error);
    return {false, message ? message : "malformed document"};
}

}  // namespace platform::xml::detail
