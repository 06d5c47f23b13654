#pragma once
// A made-up RSA key with a self-signed certificate, made once per process:
// the stand-in lockdownd's side of the TLS session, and the certificates of
// the pair records the stand-in usbmuxd hands out.
#include <openssl/types.h>

#include <string>

class StandInCertificate {
 public:
  static const StandInCertificate& Get();

  EVP_PKEY* Key() const { return key_; }
  X509* Certificate() const { return certificate_; }
  // PEM text of each (the key in the traditional RSA form libimobiledevice reads).
  const std::string& CertificatePem() const { return certificatePem_; }
  const std::string& KeyPem() const { return keyPem_; }

 private:
  StandInCertificate();
  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
  std::string certificatePem_, keyPem_;
};
