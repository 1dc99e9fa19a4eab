/*
 * Makes an RSA key with OpenSSL and returns it in two text forms. generate_rsa_keypair_pem()
 * configures a context, generates one key and passes it to traditional_pem() for the private half
 * and to openssh_public_line() for the public one. The OpenSSL objects sit in owning pointers, so
 * they are released when fail() throws midway.
 */
#include "system/users/rsa_key_pair.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace corvexa::system {
namespace {

// The free function is a template argument, so the owning pointers store no function pointer; its
// return value, such as the int of BIO_free, is dropped.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* object) const {
    Free(object);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

[[noreturn]] void fail(const char* what) {
  // This text stays when OpenSSL has queued no error.
  char reason[256] = "unknown reason";
  if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
  // ERR_get_error() took the oldest entry; the rest are dropped so that a later failure on this
  // thread does not report them.
  ERR_clear_error();
  throw KeyGenerationError(std::string(what) + ": " + reason);
}

// SSH's wire forms (RFC 4251): a 32-bit big-endian length, then the bytes;
// an mpint is the number's big-endian bytes with a leading zero byte when
// its top bit is set, so it does not read as negative.
void append_string(QByteArray& out, const QByteArray& bytes) {
  // The 7 bytes of "ssh-rsa" get the prefix 00 00 00 07, and 257 bytes get 00 00 01 01.
  const auto size = quint32(bytes.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((size >> shift) & 0xff));
  out.append(bytes);
}

// The exponent 65537 becomes 01 00 01; a 2048-bit modulus has its top bit set, so its 256 bytes
// grow to 257.
QByteArray mpint(const BIGNUM* number) {
  QByteArray bytes(BN_num_bytes(number), '\0');
  BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
  if (!bytes.isEmpty() && (quint8(bytes.front()) & 0x80)) bytes.prepend('\0');
  return bytes;
}

Number key_number(const EVP_PKEY* key, const char* name) {
  // Starting from null makes OpenSSL allocate the number, which the returned Number then owns.
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1) fail("reading the key's numbers");
  return Number(number);
}

// "ssh-rsa " + base64(string "ssh-rsa", mpint e, mpint n), as in
// authorized_keys and ".pub" files.
QByteArray openssh_public_line(const EVP_PKEY* key) {
  const Number e = key_number(key, OSSL_PKEY_PARAM_RSA_E);
  const Number n = key_number(key, OSSL_PKEY_PARAM_RSA_N);
  QByteArray blob;
  append_string(blob, QByteArrayLiteral("ssh-rsa"));
  append_string(blob, mpint(e.get()));
  append_string(blob, mpint(n.get()));
  return QByteArrayLiteral("ssh-rsa ") + blob.toBase64();
}

QByteArray traditional_pem(EVP_PKEY* key) {
  const Bio bio(BIO_new(BIO_s_mem()));
  if (!bio) fail("allocating");
  if (PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) !=
      1)
    fail("writing the private key");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's own buffer, so the bytes are copied out before bio is freed.
  return QByteArray(data, qsizetype(size));
}

}  // namespace

RsaKeyPair generate_rsa_keypair_pem(int key_size) {
  const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1) fail("preparing the key generation");
  const Number exponent(BN_new());
  if (!exponent || BN_set_word(exponent.get(), RSA_F4) != 1) fail("setting the exponent");
  // The "set1" call copies the exponent, so it is still freed here.
  if (EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), key_size) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) != 1)
    fail("setting the key size");
  EVP_PKEY* made = nullptr;
  if (EVP_PKEY_generate(context.get(), &made) != 1) fail("generating the key");
  const Key key(made);
  return {traditional_pem(key.get()), openssh_public_line(key.get())};
}

}  // namespace corvexa::system
