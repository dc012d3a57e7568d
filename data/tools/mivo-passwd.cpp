// Prints the argon2id hash of a password, for the client's settings file.
// Usage: mivo-passwd PASSWORD   (or the password on standard input)
#include <sodium.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (sodium_init() < 0)
        return 1;
    std::string password;
    if (argc > 1)
        password = argv[1];
    else if (!std::getline(std::cin, password))
        return 2;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return 1;
    std::puts(hash);
    return 0;
}
