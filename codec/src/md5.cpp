#include "quorvane/md5.h"

#include <stdexcept>

// Placeholder until the digest lands.
namespace quorvane {
MD5Context::MD5Context() : state_{} , block_{} {}
void MD5Context::Update(const void*, std::size_t) { throw std::logic_error("md5: not built yet"); }
MD5Digest MD5Context::Final() { throw std::logic_error("md5: not built yet"); }
MD5Digest MD5Buffer(const void*, std::uint32_t) { throw std::logic_error("md5: not built yet"); }
std::string MD5Hex(const MD5Digest&) { throw std::logic_error("md5: not built yet"); }
std::string MD5String(const char*) { throw std::logic_error("md5: not built yet"); }
MD5FileResult MD5File(const std::string&, const MD5Progress&) { throw std::logic_error("md5: not built yet"); }
}  // namespace quorvane
