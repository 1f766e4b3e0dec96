#include "pdf_export/image_fetch.hpp"

#include <curl/curl.h>

#include <memory>

namespace pennaro::pdf {
namespace {

struct Body {
  std::vector<std::uint8_t> bytes;
  std::size_t limit;
  bool capped = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  Body& body = *static_cast<Body*>(user);
  const std::size_t length = size * count;
  const std::size_t room = body.limit - body.bytes.size();
  const std::size_t taken = length < room ? length : room;
  body.bytes.insert(body.bytes.end(), data, data + taken);
  if (taken < length) {
    body.capped = true;
    return 0;  // stops the transfer: the rest is not read
  }
  return length;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> fetch_remote_bytes(const std::string& url, const FetchLimits& limits) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  Body body{{}, limits.max_body};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.timeout_ms);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Only web addresses, also after a redirect: a page cannot send the request to a file or another scheme.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // Some image hosts refuse requests that name no client.
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Pennaro/0.66.0");
#ifdef _WIN32
  curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && body.capped)) return std::nullopt;
  if (status >= 400) return std::nullopt;
  return std::move(body.bytes);
}

}  // namespace pennaro::pdf
