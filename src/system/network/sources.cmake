# The network, VPN and firewall tab's logic: address checks, the network
# file's interfaces, the overview's texts and states, the firewall report.
list(APPEND SYSTEM_SOURCES
  network/firewall_config.cpp network/firewall_config.h
  network/ipv4_address.cpp network/ipv4_address.h
  network/static_address.cpp network/static_address.h
  network/interface_settings.cpp network/interface_settings.h
  network/network_file.cpp network/network_file.h
  network/step_status.cpp network/step_status.h
  network/interface_step_text.cpp network/interface_step_text.h
  network/firewall_report.cpp network/firewall_report.h
)
