# Device users and their access keys: the users list by role, the user
# settings tab, key pairs made on this PC and their files.
list(APPEND SYSTEM_SOURCES
  users/access_key_files.cpp users/access_key_files.h
  users/key_generation_page.cpp users/key_generation_page.h
  users/rsa_key_pair.cpp users/rsa_key_pair.h
  users/user_tile_delegate.cpp users/user_tile_delegate.h
  users/users_list_container.cpp users/users_list_container.h
  users/users_management_editor_widget.cpp users/users_management_editor_widget.h
  users/users_management_right_tab.cpp users/users_management_right_tab.h
  users/users_operations.cpp users/users_operations.h
  users/users_options.cpp users/users_options.h
)
