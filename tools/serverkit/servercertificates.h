#ifndef tools_serverkit_servercertificates_h_included
#define tools_serverkit_servercertificates_h_included

#include <string>

// What makeServerCertificates wrote: a CA certificate and a server certificate it issued, with the
// server's private key. The CA's key is never written: nothing else can be issued under it.
struct ServerCertificates
{
    std::string caFile;          // "ca.pem"
    std::string certificateFile; // "server.pem"
    std::string keyFile;         // "server.key"
    std::string caPem;           // the CA certificate's PEM text, for the clients that trust it
};

// Makes a CA with an EC P-256 key and a server certificate it signs for an RSA 2048 key (the
// clients' TLS suites use RSA key exchange), with CommonName serverName and alternative names
// IP 127.0.0.1 and DNS serverName; both valid from an hour ago for 30 days. Writes them as files
// of mode 0600 into folder, which must be a folder of this user closed to everybody else.
// serverName is a host name (letters, digits, '.', '-'). PSSLError with the crypto library's
// text when a library call fails, PError for a bad folder or server name, PSystemError when a
// file can't be written.
ServerCertificates makeServerCertificates(const std::string& folder, const std::string& serverName);

#endif
