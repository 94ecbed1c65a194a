#ifndef SIGNONENCRYPT_H
#define SIGNONENCRYPT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Seals a credential for one process: the output can be opened only together
 * with the same pid. text is UTF-8; *out receives a NUL-terminated ASCII
 * string that the caller releases with g_free. Returns 0 on success; on
 * failure *out is set to NULL. */
int signon_encrypt_string(const char *text, char **out, int pid);

/* Opens what signon_encrypt_string produced for the same pid. *out receives
 * the clear UTF-8 text (release with g_free); its memory should be wiped by
 * the caller when done. Returns 0 on success; non-zero when the value is not
 * sealed, was sealed for another pid or another key, or is damaged. */
int signon_decrypt_string(const char *text, char **out, int pid);

/* True when text has the form of a sealed value (it may still fail to open). */
int signon_is_encrypted_string(const char *text);

#ifdef __cplusplus
}
#endif

#endif
