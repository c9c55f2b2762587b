#pragma once

// Defines VELKARON_TEST_ADDRESS_SANITIZER where the program is built with AddressSanitizer, with
// clang (__has_feature) or gcc (__SANITIZE_ADDRESS__), so that a helper can use its interface.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKARON_TEST_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELKARON_TEST_ADDRESS_SANITIZER)
#define VELKARON_TEST_ADDRESS_SANITIZER
#endif
