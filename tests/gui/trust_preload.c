// Loaded ahead into the launcher's processes by a test (LD_PRELOAD), this adds the certificate
// named by VELK_TEST_CERTIFICATE_AUTHORITY to the system's trusted authorities whenever a TLS
// client loads them, so a server of the test's own with a certificate the test just made is
// trusted like any public site. The launcher itself has no exception for any certificate.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <gnutls/x509.h>
#include <stdlib.h>

typedef int (*AddSystemTrust)(gnutls_x509_trust_list_t, unsigned int, unsigned int);

int gnutls_x509_trust_list_add_system_trust(gnutls_x509_trust_list_t list, unsigned int flags,
                                            unsigned int verifyFlags) {
  const AddSystemTrust system =
      (AddSystemTrust)dlsym(RTLD_NEXT, "gnutls_x509_trust_list_add_system_trust");
  int added = system != NULL ? system(list, flags, verifyFlags) : 0;
  const char* file = getenv("VELK_TEST_CERTIFICATE_AUTHORITY");
  if (file != NULL) {
    const int more = gnutls_x509_trust_list_add_trust_file(list, file, NULL, GNUTLS_X509_FMT_PEM,
                                                           flags, verifyFlags);
    if (more > 0) added += more;
  }
  return added;
}
