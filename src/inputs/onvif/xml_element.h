#pragma once
// One element of a parsed XML answer, with its children: the ONVIF answers
// are small, and looking elements up by namespace URI and local name is far
// clearer on a tree than in a stream. Prefixes are never compared.
//
// Threads: a plain value; parse anywhere, share read-only copies freely.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace corvexa::inputs::onvif {

// A namespace-qualified name ({uri}local).
struct XmlName {
  QString namespace_uri;
  QString name;
  bool operator==(const XmlName&) const = default;
};

class XmlElement {
public:
  // The document element of `xml`, or nullopt with the reason in *problem
  // (not well-formed, empty, nested deeper than any answer we expect).
  static std::optional<XmlElement> parse(const QByteArray& xml, QString* problem = nullptr);

  const QString& namespace_uri() const { return namespace_uri_; }
  const QString& name() const { return name_; }
  bool is(const QString& namespace_uri, const QString& name) const {
    return name_ == name && namespace_uri_ == namespace_uri;
  }
  // The element's own text (not its children's), trimmed.
  QString text() const { return text_.trimmed(); }
  // An attribute's value; empty when it is missing.
  QString attribute(const QString& name, const QString& namespace_uri = {}) const;

  const std::vector<XmlElement>& children() const { return children_; }
  const XmlElement* first_child() const { return children_.empty() ? nullptr : &children_[0]; }
  const XmlElement* child(const QString& namespace_uri, const QString& name) const;
  std::vector<const XmlElement*> children(const QString& namespace_uri, const QString& name) const;
  // The first element of that name below this one, depth first.
  const XmlElement* descendant(const QString& namespace_uri, const QString& name) const;
  // The element text `prefix:local` read as a qualified name against the
  // namespace declarations in scope here, as SOAP fault codes are written.
  std::optional<XmlName> text_as_name() const;

private:
  struct Attribute {
    QString namespace_uri;
    QString name;
    QString value;
  };
  QString namespace_uri_;
  QString name_;
  QString text_;
  std::vector<Attribute> attributes_;
  std::vector<XmlElement> children_;
  QHash<QString, QString> scope_;  // prefix -> namespace URI in scope ("" = default)
};

}  // namespace corvexa::inputs::onvif
