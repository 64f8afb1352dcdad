/*
 * Wraps OpenSSL's EVP digest calls behind integer handles. A provider handle owns a heap Provider
 * that holds the fetched MD5 algorithm, and each hash handle is an EVP_MD_CTX that is either
 * initialised from it or copied from another. Callers acquire a context, create or duplicate
 * hashes, feed data and read the value, then destroy each hash before releasing the context. A
 * process-wide failure switch lets tests make one kind of step fail. Atomic counters record each
 * acquire, release, creation and destruction, so tests can check that all that was taken was given
 * back.
 */
#include "platform/md5_provider.h"

#include <openssl/evp.h>

#include <atomic>

namespace korvale::platform::md5provider {

namespace {

struct Provider {
  EVP_MD* md5 = nullptr;
};

// One failure kind holds at a time; CreateHash also makes duplicateHash fail, since both check
// that same switch.
std::atomic<testing::Failure> failure{testing::Failure::None};
std::atomic<int> acquired{0}, released{0}, created{0}, destroyed{0};

bool failing(testing::Failure step) { return failure.load() == step; }

}  // namespace

bool acquireContext(ProviderHandle* provider) {
  *provider = 0;
  // The handle was set to 0 just above, so every false return leaves a 0 handle, which every other
  // call refuses.
  if (failing(testing::Failure::AcquireContext)) return false;
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (!md5) return false;
  *provider = reinterpret_cast<ProviderHandle>(new Provider{md5});
  ++acquired;
  return true;
}

bool createHash(ProviderHandle provider, HashHandle* hash) {
  *hash = 0;
  if (provider == 0 || failing(testing::Failure::CreateHash)) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return false;
  if (EVP_DigestInit_ex(context, reinterpret_cast<Provider*>(provider)->md5, nullptr) != 1) {
    EVP_MD_CTX_free(context);
    return false;
  }
  *hash = reinterpret_cast<HashHandle>(context);
  ++created;
  return true;
}

bool duplicateHash(HashHandle hash, ProviderHandle provider, HashHandle* copy) {
  *copy = 0;
  if (hash == 0 || provider == 0 || failing(testing::Failure::CreateHash)) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context) return false;
  if (EVP_MD_CTX_copy_ex(context, reinterpret_cast<EVP_MD_CTX*>(hash)) != 1) {
    EVP_MD_CTX_free(context);
    return false;
  }
  *copy = reinterpret_cast<HashHandle>(context);
  ++created;
  return true;
}

bool hashData(HashHandle hash, const std::uint8_t* data, std::uint32_t length) {
  if (hash == 0 || failing(testing::Failure::HashData)) return false;
  return EVP_DigestUpdate(reinterpret_cast<EVP_MD_CTX*>(hash), data, length) == 1;
}

bool getHashValue(HashHandle hash, std::uint8_t* buffer, std::uint32_t* length) {
  // A buffer under 16 bytes is refused before anything is written; on success `length` becomes the
  // digest size, 16 for MD5.
  if (hash == 0 || *length < 16 || failing(testing::Failure::GetHashValue)) return false;
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(reinterpret_cast<EVP_MD_CTX*>(hash), buffer, &size) != 1) return false;
  *length = size;
  return true;
}

bool destroyHash(HashHandle hash) {
  if (hash == 0) return false;
  EVP_MD_CTX_free(reinterpret_cast<EVP_MD_CTX*>(hash));
  ++destroyed;
  return true;
}

bool releaseContext(ProviderHandle provider) {
  if (provider == 0) return false;
  Provider* p = reinterpret_cast<Provider*>(provider);
  EVP_MD_free(p->md5);
  delete p;
  ++released;
  return true;
}

namespace testing {
void setFailure(Failure f) { failure = f; }
int contextsAcquired() { return acquired; }
int contextsReleased() { return released; }
int hashesCreated() { return created; }
int hashesDestroyed() { return destroyed; }
void resetCounts() { acquired = released = created = destroyed = 0; }
}  // namespace testing

}  // namespace korvale::platform::md5provider
