#pragma once
// The writing half of the records' JSON form. Internal to the document library; callers use
// ToJson or KelvoSceneParser.

#include "document/DocumentJson.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Kelvo3D::Document::Detail {

// JSON text in a block from malloc that is never filled in advance: the writer reserves an upper
// bound of the text before writing, and the pages of that bound the text never reaches are never
// touched, where a std::string would zero all of them first.
class JsonText {
public:
    JsonText() = default;
    JsonText(JsonText&& other) noexcept;
    JsonText& operator=(JsonText&& other) noexcept;
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;
    ~JsonText();

    char* Data() { return _data; }
    const char* Data() const { return _data; }
    std::size_t Size() const { return _size; }
    std::size_t Capacity() const { return _capacity; }
    std::string_view View() const { return {_data, _size}; }

    // Keeps the first Size() bytes; the rest of the block is uninitialised.
    void Reserve(std::size_t capacity);
    void SetSize(std::size_t size) { _size = size; }

private:
    char* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
};

// The compact JSON of record. Failures throw DocumentError prefixed with context.
template <DocumentRecord T>
JsonText WriteJson(const T& record, std::string_view context);

// Appends record's compact JSON to out. Failures throw DocumentError prefixed with context.
template <DocumentRecord T>
void AppendJson(std::string& out, const T& record, std::string_view context);

// Appends text as a JSON string literal; throws DocumentError (prefixed with context) when text is
// not valid UTF-8.
void AppendJsonString(std::string& out, std::string_view text, std::string_view context);

}  // namespace Kelvo3D::Document::Detail
