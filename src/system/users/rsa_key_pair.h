#pragma once
// A new RSA key pair for a device user: the private key as PEM in the
// traditional OpenSSL RSA form ("BEGIN RSA PRIVATE KEY", unencrypted, what
// OpenSSH reads from an identity file) and the public key as one OpenSSH
// line ("ssh-rsa AAAA…"), ready to be sent to the device.
//
// Threads: any; nothing is shared.

#include <QByteArray>
#include <stdexcept>

namespace corvexa::system {

struct RsaKeyPair {
  QByteArray private_pem;
  QByteArray public_openssh;
};

class KeyGenerationError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Public exponent 65537. Throws KeyGenerationError with OpenSSL's reason.
RsaKeyPair generate_rsa_keypair_pem(int key_size = 2048);

}  // namespace corvexa::system
