#pragma once
// The tutorial card, the help pop-up and the guide panel as one part of the Designer window
// (see DesignerWindow::AddPart). All three start hidden; the designer controllers open them.
//
// Widget paths (for scripts, UiDriver and the state dump), below the window's root "MainWindow":
//   TutorialPanel                                   TutorialPanel, the step card (hidden)
//   TutorialPanel/TxtIndex                          "1/16"
//   TutorialPanel/BtnBackward                       one step back
//   TutorialPanel/BtnForward                        completes the shown step
//   TutorialPanel/Animations                        TutorialAnimations and the steps' Animator
//   TutorialPanel/Animations/TxtName                the shown step's label
//   TutorialPanel/Animations/ConstraintBox          the step objects, in step order, named
//                                                   after TutorialType: …/Create, …/Move, …
//                                                   …/BoxSelect … …/Draw
//   TutorialPanel/Animations/ConstraintBox/Animation Box   the stage's frame (not a step)
//   TutorialPanel/Validation                        check mark, shown while it plays
//   TutorialPopupPanel                              TutorialPopupPanel, full screen (hidden)
//   TutorialPopupPanel/BtnBackground                the dimmed backdrop, closes
//   TutorialPopupPanel/AnimationRoot                the card that scales in and out
//   TutorialPopupPanel/AnimationRoot/BtnClose       closes
//   TutorialPopupPanel/AnimationRoot/BtnBack        back to the first page (second page only)
//   TutorialPopupPanel/AnimationRoot/Pages          the swiped list (ScrollSnap)
//   …/AnimationRoot/Pages/Content/Page1/BtnOpenOnlineTutorials   "Online tutorials"
//   …/AnimationRoot/Pages/Content/Page1/BtnFeedback              "Chat with us"
//   …/AnimationRoot/Pages/Content/Page1/BtnNews                  "News"
//   …/AnimationRoot/Pages/Content/Page1/BtnOpenVideoPanel        "Video tutorial" (to page 2)
//   …/AnimationRoot/Pages/Content/Page2/BtnOpenVideo             "Watch the basics"
//   TutorialPopupPanel/AnimationRoot/Dots/BtnCircleLeft    first page
//   TutorialPopupPanel/AnimationRoot/Dots/BtnCircleCenter  second page
//   TutorialPopupPanel/AnimationRoot/Dots/BtnCircleRight
//   GuidePanel                                      GuidePanel, the guide card (hidden)
//   GuidePanel/BtnClose                             the cross, closes
//   GuidePanel/BtnClose2                            "Close"
//   GuidePanel/BtnOpenTutorial                      "Start tutorial"
//   GuidePanel/BtnCloseTutorial                     "Exit tutorial" (hidden until it runs)
//   GuidePanel/Container                            the gesture cards: …/Move, …/Scale,
//                                                   …/Rotate, …/Lift; each with Stage, Label
//                                                   and BtnPlay
//
// Layout (1080 × 1920 reference): the tutorial card hangs below the header in the upper middle,
// short enough to stay clear of the bottom strip and the joystick corner in landscape too, so
// the user can perform the steps while it shows; on a landscape screen it moves to the left
// edge below the menu button, leaving the middle, where the steps' figures are, free. The pop-up and the guide card sit in the
// centre over a dimmed screen.

namespace Kelvo3D::UI {

inline constexpr const char* TUTORIAL_PART = "tutorial";

// Adds the "tutorial" part to the Designer window.
void AddTutorialPart();

}  // namespace Kelvo3D::UI
