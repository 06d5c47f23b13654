/*
 * Generates an RSA key and a certificate signed with it, then keeps both as OpenSSL objects and as
 * PEM text. Get builds them on first use and hands out the same instance afterwards; a failure to
 * create or sign throws.
 */
#include "tests/mobiledevice/StandInCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace {

// Copies the text out before freeing the BIO, which owns the memory; the caller must not use the
// BIO again.
std::string Drain(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, size > 0 ? static_cast<size_t>(size) : 0);
  BIO_free(bio);
  return text;
}

}  // namespace

const StandInCertificate& StandInCertificate::Get() {
  static const StandInCertificate* made = new StandInCertificate;  // kept to the end
  return *made;
}

StandInCertificate::StandInCertificate() {
  key_ = EVP_RSA_gen(2048);
  certificate_ = X509_new();
  if (!key_ || !certificate_) throw std::runtime_error("stand-in certificate: no key");
  // Versions count from zero, so 2 means X.509 v3.
  X509_set_version(certificate_, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
  // Starting an hour back tolerates slightly differing clocks.
  X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate_), 3600L * 24 * 365);
  X509_set_pubkey(certificate_, key_);
  X509_NAME* name = X509_get_subject_name(certificate_);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("stand-in device"), -1,
                             -1, 0);
  X509_set_issuer_name(certificate_, name);
  // Signing covers the fields set above, so it has to come last.
  if (X509_sign(certificate_, key_, EVP_sha256()) <= 0) throw std::runtime_error("stand-in certificate: not signed");

  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, certificate_);
  certificatePem_ = Drain(out);
  out = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey_traditional(out, key_, nullptr, nullptr, 0, nullptr, nullptr);
  keyPem_ = Drain(out);
}
