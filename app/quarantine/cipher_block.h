#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/quarantine/des_cipher.h"

namespace korvale::quarantine {

// The DES key of a password: its bytes XOR-ed cyclically into 8 zero bytes.
DesKeyBytes foldPasswordKey(std::string_view password);

// The outer layer of a quarantine file: the data's length (32-bit
// little-endian), the data and zero bytes up to the next multiple of 8, all
// enciphered with DES in ECB mode under foldPasswordKey(password). Empty for
// empty data, or data too long for the length field.
std::string encipherBlock(std::string_view data, std::string_view password);

// The data of an enciphered block; empty unless the block is a non-zero
// multiple of 8 bytes whose length field n gives exactly its size.
std::string decipherBlock(std::string_view block, std::string_view password);

// Deciphers the enciphered block that a whole file holds piece by piece, as
// decipherBlock would the file's bytes, handing the data to `sink` in pieces
// instead of keeping it. False when the file cannot be read, the block is not
// acceptable or the sink answered false.
bool decipherFileInPieces(const std::string& path, std::string_view password,
                          const std::function<bool(std::string_view piece)>& sink);

}  // namespace korvale::quarantine
