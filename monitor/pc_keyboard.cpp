#include "monitor/pc_keyboard.h"

#include <array>

namespace pq {
namespace {

// Scan codes of the keys that type the printable characters 32 to 126, Shift or not.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 to 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr uint8_t kBackspaceScan = 0x0E;
constexpr uint8_t kTabScan = 0x0F;
constexpr uint8_t kEnterScan = 0x1C;
constexpr uint8_t kEscapeScan = 0x01;

uint8_t letter_scan(char upper) { return kPrintableScan[static_cast<size_t>(upper - ' ')]; }

// The control codes that are not Ctrl with a letter: Ctrl+2, Ctrl+\, Ctrl+], Ctrl+6, Ctrl+-.
uint8_t control_scan(uint8_t code) {
  switch (code) {
    case 0: return 0x03;
    case 8: return kBackspaceScan;
    case 9: return kTabScan;
    case 10: return kEnterScan;
    case 13: return kEnterScan;
    case 27: return kEscapeScan;
    case 28: return 0x2B;
    case 29: return 0x1B;
    case 30: return 0x07;
    case 31: return 0x0C;
    default: return letter_scan(static_cast<char>('A' + code - 1));
  }
}

}  // namespace

Keystroke keystroke_for_character(uint8_t code) {
  if (code < 32) return {code, control_scan(code)};
  if (code < 127) return {code, kPrintableScan[code - 32]};
  if (code == 127) return {code, kBackspaceScan};  // Ctrl+Backspace
  return {code, 0};
}

std::optional<Keystroke> ctrl_letter(char letter) {
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return Keystroke{static_cast<uint8_t>(letter - 'A' + 1), letter_scan(letter)};
}

std::optional<Keystroke> alt_key(char letter_or_digit) {
  char c = letter_or_digit;
  if (c >= 'A' && c <= 'Z') return Keystroke{0, letter_scan(c)};
  if (c >= '1' && c <= '9') return Keystroke{0, static_cast<uint8_t>(120 + (c - '1'))};
  if (c == '0') return Keystroke{0, 129};
  return std::nullopt;
}

}  // namespace pq
