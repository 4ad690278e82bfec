#pragma once
// gx::extension::ControlButton: a push button with a title and a nine-slice background for each state, sized
// around its title, zooming while pressed and sending the eight touch events.

#include "gx/extension/control.h"
#include "gx/base/map.h"

#include <string>
#include <unordered_map>

namespace gx {
class SpriteFrame;
} // namespace gx

namespace gx::ui {
class Scale9Sprite;
} // namespace gx::ui

namespace gx::extension {

class ControlButton : public Control
{
public:
    /** Tag of the zoom action run on highlight changes. */
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);

    /** An empty title in "Helvetica" 12 over an empty background, sized around the title; null on failure. */
    static ControlButton* create();
    /** The sprite as background under an empty title, at its preferred size. */
    static ControlButton* create(ui::Scale9Sprite* sprite);
    /** Sized around the title. */
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);

    ~ControlButton() override;

    /** The node's opacity, then every background and title of the tables. */
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    /** The node's colour, then every background and title of the tables. */
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool init() override;

    /** Claims a touch inside an enabled, visible button with visible ancestors, highlights it, sends TOUCH_DOWN. */
    bool onTouchBegan(Touch* touch, Event* event) override;
    /** DRAG_ENTER, DRAG_INSIDE, DRAG_EXIT or DRAG_OUTSIDE; a disabled or selected button only loses its
     *  highlight. */
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    /** Sets the state to HIGHLIGHTED or NORMAL and zooms to the scale ratio or back. */
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    /** The state's title, else the NORMAL one, else "". */
    virtual std::string getTitleForState(State state);
    /** An empty title removes the state's entry. */
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    /** The label becomes a hidden child; a label shown for another state leaves that state first. */
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    /** Empty unless the state's title is a Label. */
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    /** The sprite becomes a hidden child; a sprite shown for another state leaves that state first. */
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);
    virtual void setMargins(int marginH, int marginV);

    /** False (with a log line) for a null node or background, or a node that cannot show a string. */
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                  bool adjustBackGroundSize);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    virtual const Color3B& getCurrentTitleColor() const { return m_currentTitleColor; }
    virtual Node* getTitleLabel() const { return m_titleLabel; }
    /** Retains the label; does not add it as a child. */
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return m_backgroundSprite; }
    /** Retains the sprite; does not add it as a child. */
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return m_preferredSize; }
    /** A non-zero size is forced on every background and stops sizing around the title; (0, 0) restores it. */
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return m_zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return m_scaleRatio; }
    virtual void setScaleRatio(float ratio) { m_scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const { return m_marginV; }
    virtual int getHorizontalOrigin() const { return m_marginH; }

    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return m_doesAdjustBackgroundImage; }
    bool isPushed() const { return m_isPushed; }
    const std::string& getCurrentTitle() const { return m_currentTitle; }

    ControlButton();

private:
    // Takes the node out of whatever state of the table holds it.
    template <typename T>
    void leaveOtherStates(Map<int, T*>& table, T* node, State state);

    bool m_isPushed = false;
    bool m_parentInited = false;
    bool m_doesAdjustBackgroundImage = false;
    std::string m_currentTitle;
    Color3B m_currentTitleColor = Color3B::WHITE;
    Node* m_titleLabel = nullptr;
    ui::Scale9Sprite* m_backgroundSprite = nullptr;
    Size m_preferredSize;
    bool m_zoomOnTouchDown = false;
    float m_scaleRatio = 1.0f;
    Vec2 m_labelAnchorPoint;
    std::unordered_map<int, std::string> m_titleDispatchTable;
    std::unordered_map<int, Color3B> m_titleColorDispatchTable;
    Map<int, Node*> m_titleLabelDispatchTable;
    Map<int, ui::Scale9Sprite*> m_backgroundSpriteDispatchTable;
    int m_marginV = 2;
    int m_marginH = 8;
};

} // namespace gx::extension
