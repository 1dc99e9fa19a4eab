#pragma once
// The assistant's "via your PC" ONVIF panel: WS-Discovery and the stream
// listing run from the operator's PC on pool threads, their answers applied on
// the event-loop thread. Widgets on the event-loop thread only; the backend's
// calls run on QThreadPool::globalInstance() and touch no widget.

#include "inputs/assistant/onvif_backend.h"
#include "inputs/assistant/onvif_panel.h"

namespace corvexa::inputs {

class ONVIF_local : public OnvifPanel {
  Q_OBJECT
public:
  explicit ONVIF_local(OnvifBackend backend, QWidget* parent = nullptr);

  // Failed listings since the panel was made, reset by a listing that worked.
  int failures() const { return failures_; }

protected:
  void search() override;
  void get_streams() override;
  bool listing_allowed() const override { return address_chosen_ && !listing_running_; }
  void address_chosen() override { address_chosen_ = true; }
  void answers_abandoned() override { listing_running_ = false; }

private:
  struct Discovery {
    QStringList addresses;
    std::optional<QString> error;
  };
  void search_finished(const Discovery& discovery);
  void listing_finished(const OnvifListing& listing);

  OnvifBackend backend_;
  bool address_chosen_ = false;
  bool listing_running_ = false;
  int failures_ = 0;
};

}  // namespace corvexa::inputs
