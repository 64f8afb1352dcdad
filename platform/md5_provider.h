#pragma once

#include <cstdint>

// The cryptographic provider that the hash engine's streamed MD5 goes through:
// a provider context, a hash object made in it, data fed to the object and its
// value read back, each step able to fail on its own.
namespace korvale::platform::md5provider {

using ProviderHandle = std::uintptr_t;  // 0: none
using HashHandle = std::uintptr_t;      // 0: none

bool acquireContext(ProviderHandle* provider);
bool createHash(ProviderHandle provider, HashHandle* hash);
// A new hash object in `provider` that holds the same state as `hash` and
// goes on independently of it.
bool duplicateHash(HashHandle hash, ProviderHandle provider, HashHandle* copy);
bool hashData(HashHandle hash, const std::uint8_t* data, std::uint32_t length);
// Writes the 16-byte value; `length` holds the buffer's size and receives the value's.
bool getHashValue(HashHandle hash, std::uint8_t* buffer, std::uint32_t* length);
bool destroyHash(HashHandle hash);
bool releaseContext(ProviderHandle provider);

// Test control: make one kind of step fail, and count what is still held.
namespace testing {
enum class Failure { None, AcquireContext, CreateHash, HashData, GetHashValue };
void setFailure(Failure failure);
int contextsAcquired();
int contextsReleased();
int hashesCreated();
int hashesDestroyed();
void resetCounts();
}  // namespace testing

}  // namespace korvale::platform::md5provider
