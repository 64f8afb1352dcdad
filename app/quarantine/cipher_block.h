#pragma once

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

}  // namespace korvale::quarantine
