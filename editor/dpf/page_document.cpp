#include "page_document.hpp"

// Bytes placed by page_document.S (an .incbin of the built page).
extern "C" const char kelo_page_document_begin[];
extern "C" const char kelo_page_document_end[];

namespace kelo {

std::string_view pageDocument() {
  return {kelo_page_document_begin, static_cast<size_t>(kelo_page_document_end - kelo_page_document_begin)};
}

}  // namespace kelo
