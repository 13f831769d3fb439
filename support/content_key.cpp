/*
 * Feeds a list of texts into one SHA-256 context, each behind its decimal length and a colon, and
 * spells the digest in hexadecimal.
 */
#include "support/content_key.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

std::string content_key(std::initializer_list<std::string_view> parts)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    // The length marks where each part ends: "ab", "c" is hashed as "2:ab1:c", but "a", "bc" as
    // "1:a2:bc".
    for (std::string_view part : parts) {
        const std::string length = std::to_string(part.size()) + ":";
        EVP_DigestUpdate(context.get(), length.data(), length.size());
        EVP_DigestUpdate(context.get(), part.data(), part.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    std::string key;
    for (unsigned int i = 0; i < size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        key += pair;
    }
    return key;
}
