# Device users and their access keys: key pairs made on this PC and their
# files.
list(APPEND SYSTEM_SOURCES
  users/access_key_files.cpp users/access_key_files.h
  users/rsa_key_pair.cpp users/rsa_key_pair.h
)
